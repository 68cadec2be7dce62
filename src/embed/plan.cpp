#include "embed/plan.h"

#include "embed/contract.h"
#include "files/paths.h"

namespace arraysrc::embed {
namespace {

// A side file given by the rule, else one named after `owner`.
std::string side_path(const std::string& given, const std::string& owner, std::string_view suffix) {
  return given.empty() ? owner + std::string(suffix) : given;
}

// The texts name their side files by file name alone: they must sit beside them.
std::string beside(const char* option, const std::string& given, const std::string& owner, const char* what) {
  if (given.empty() || files::same_path(files::parent_folder(given), files::parent_folder(owner))) return "";
  return std::string(option) + " '" + given + "' is not beside the " + what;
}

// Where the object of a template goes: given, else beside the data source.
std::string object_path(const embed_request& request) {
  return side_path(request.object_path, request.data_source, contract::object_suffix);
}

void add(embed_plan& plan, output_kind kind, const std::string& path) { plan.outputs.push_back({kind, path}); }

bool plan_single(const embed_request& request, embed_plan& plan, std::string& problem) {
  const std::string& bytes = plan.bytes_path = side_path(request.bytes_path, request.header, contract::bytes_suffix);
  const std::string& array = plan.array_path = side_path(request.array_path, request.header, contract::array_suffix);
  if (request.command == embed_command::object) {
    if (files::same_path(request.data_source, request.header)) {
      problem = "DataSource '" + request.data_source + "' is the header";
      return false;
    }
    if (files::same_path(request.data_source, request.input)) {
      problem = "DataSource '" + request.data_source + "' is the input";
      return false;
    }
  }
  problem = beside("--bytes", request.bytes_path, request.header, "header");
  if (problem.empty()) problem = beside("--array-text", request.array_path, request.header, "header");
  if (!problem.empty()) return false;

  if (request.command == embed_command::array) {
    add(plan, output_kind::array_header, request.header);
    plan.stale = {bytes, array};
  } else if (request.format == object_format::coff) {
    add(plan, output_kind::object_header, request.header);
    add(plan, output_kind::input_object, request.data_source);
    plan.stale = {bytes, array};
  } else if (request.format == object_format::native) {
    // The data first: a header that declares it is never newer than it.
    add(plan, output_kind::input_object, object_path(request));
    add(plan, output_kind::object_header, request.header);
    add(plan, output_kind::object_source, request.data_source);
    plan.stale = {bytes, array};
  } else {
    if (!request.template_path.empty()) add(plan, output_kind::template_copy, object_path(request));
    add(plan, output_kind::input_copy, bytes);
    if (request.array_text) add(plan, output_kind::array_text, array);
    if (!request.array_text) plan.stale.push_back(array);
    if (request.command == embed_command::automatic) {
      add(plan, output_kind::embed_header, request.header);
    } else {
      add(plan, output_kind::object_header, request.header);
      add(plan, output_kind::object_source, request.data_source);
    }
  }
  return true;
}

bool plan_bundle(const embed_request& request, embed_plan& plan, std::string& problem) {
  if (files::same_path(request.data_source, request.header)) {
    problem = "DataSource '" + request.data_source + "' is the header";
    return false;
  }
  problem = beside("--array-text", request.array_path, request.data_source, "data source");
  if (!problem.empty()) return false;
  const std::string& array = plan.array_path =
      side_path(request.array_path, request.data_source, contract::array_suffix);
  plan.bytes_path = side_path(request.bytes_path, request.data_source, contract::bytes_suffix);
  const std::string object = object_path(request);
  // An ELF or Mach-O object is written from the files themselves: no blob.
  if (request.format == object_format::native) plan.stale.push_back(plan.bytes_path);
  if (request.format != object_format::native) add(plan, output_kind::blob, plan.bytes_path);
  if (request.array_text) add(plan, output_kind::array_text, array);
  if (!request.array_text) plan.stale.push_back(array);
  if (request.format == object_format::data_source && !request.template_path.empty()) {
    add(plan, output_kind::template_copy, object);
  } else if (request.format != object_format::data_source) {
    add(plan, output_kind::blob_object, object);
  } else {
    plan.stale.push_back(object);
  }
  // A live build's side files and object hold an empty blob: the rule's
  // outputs are the same in both kinds of build.
  add(plan, request.live ? output_kind::live_header : output_kind::bundle_header, request.header);
  add(plan, request.live ? output_kind::live_source : output_kind::bundle_source, request.data_source);
  if (!request.depfile.empty()) add(plan, output_kind::depfile, request.depfile);
  return true;
}

}  // namespace

bool plan_outputs(const embed_request& request, embed_plan& plan, std::string& problem) {
  plan = embed_plan{};
  const bool planned = request.command == embed_command::bundle ? plan_bundle(request, plan, problem)
                                                                : plan_single(request, plan, problem);
  if (!planned) return false;
  // Side files named by the rule may land on the input or on one another.
  for (std::size_t i = 0; i < plan.outputs.size(); ++i) {
    const std::string& path = plan.outputs[i].path;
    // A header named onto the input fails when it is opened, as it always has.
    if (!request.input.empty() && path != request.header && files::same_path(path, request.input)) {
      problem = "'" + path + "' is the input";
    }
    if (!request.template_path.empty() && files::same_path(path, request.template_path)) {
      problem = "'" + path + "' is the template";
    }
    for (std::size_t j = 0; j < i && problem.empty(); ++j) {
      if (files::same_path(path, plan.outputs[j].path)) problem = "'" + path + "' would be written twice";
    }
    if (!problem.empty()) return false;
  }
  return true;
}

}  // namespace arraysrc::embed
