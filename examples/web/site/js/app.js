// Lists what the server says about this page's files.
async function facts() {
  const list = document.getElementById("facts");
  for (const path of ["index.html", "css/style.css", "js/app.js", "logo.svg", "data.json"]) {
    const response = await fetch(path, { method: "HEAD" });
    const item = document.createElement("li");
    item.textContent = `${path}: ${response.headers.get("content-type")}, ETag ${response.headers.get("etag")}`;
    list.appendChild(item);
  }
}
facts();
