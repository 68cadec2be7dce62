// Serves the bundled site/ on 127.0.0.1: `web_server [port]` (0, the
// default, takes a free one). Prints the port, then serves until killed.
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "site.h"

namespace {

// Sends `size` bytes at `data` as they are, with their length known, so
// that httplib compresses nothing again.
void send_stored(httplib::Response& response, const unsigned char* data, size_t size, const char* type) {
  response.set_content_provider(size, type, [data, size](size_t offset, size_t length, httplib::DataSink& sink) {
    sink.write(reinterpret_cast<const char*>(data) + offset, std::min(length, size - offset));
    return true;
  });
}

bool accepts(const httplib::Request& request, const char* encoding) {
  return request.get_header_value("Accept-Encoding").find(encoding) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  httplib::Server server;
  server.Get(".*", [](const httplib::Request& request, httplib::Response& response) {
    const std::string path = request.path == "/" ? "index.html" : request.path.substr(1);
    const arraysrc_file* file = site_find(path.c_str());
    if (file == nullptr) {
      response.status = 404;
      return;
    }
    response.set_header("ETag", file->etag);
    response.set_header("Vary", "Accept-Encoding");
    if (request.get_header_value("If-None-Match") == file->etag) {
      response.status = 304;
      return;
    }
    if (file->br_data != nullptr && accepts(request, "br")) {
      response.set_header("Content-Encoding", "br");
      send_stored(response, file->br_data, file->br_size, file->mime);
    } else if (file->gzip_data != nullptr && accepts(request, "gzip")) {
      response.set_header("Content-Encoding", "gzip");
      send_stored(response, file->gzip_data, file->gzip_size, file->mime);
    } else if (file->data != nullptr) {
      send_stored(response, file->data, file->size, file->mime);
    } else {
      // Only its gzip copy is stored: decoded for a client that takes no gzip.
      std::string bytes(file->size, '\0');
      if (site_read(file, bytes.data(), bytes.size()) != ARRAYSRC_READ_OK) {
        response.status = 500;
        return;
      }
      response.set_content(std::move(bytes), file->mime);
    }
  });
  const int asked = argc > 1 ? std::atoi(argv[1]) : 0;
  const int port = asked != 0 ? (server.bind_to_port("127.0.0.1", asked) ? asked : -1)
                              : server.bind_to_any_port("127.0.0.1");
  if (port < 0) {
    std::fprintf(stderr, "web_server: can't listen on 127.0.0.1:%d\n", asked);
    return 1;
  }
  std::printf("%d\n", port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
