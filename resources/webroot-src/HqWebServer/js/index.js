// The WiFi transfer page. It talks to the app's transfer server:
//   POST /pair     code=C        the code shown in the app; sets the session cookie
//   GET  /list?path=P            JSON array of {"path", "name", "size"} and, for a file, "id";
//                                a folder's path ends in "/"
//   POST /create   path=P        make the folder P
//   POST /delete   id=N | path=P remove the file N or the folder P
//   POST /move     id=N&newPath=B | oldPath=A&newPath=B (A and B folders)
//   POST /upload   multipart: "path" (the folder) and "files[]" (one file per request)
//   GET  /download?id=N          the file's bytes
// Every route but the page's own files answers 403 until the page has paired. Form posts are
// application/x-www-form-urlencoded. A reply that is not 2xx carries its reason as text, which
// the page shows.
(function () {
  "use strict";

  var texts = {
    en: {
      title: "Tembrix WiFi Transfer",
      hint: "Keep Tembrix open on the WiFi Transfer page while you upload.",
      choose: "Choose files", upload: "Upload", newFolder: "New Folder", reload: "Reload",
      name: "Name", size: "Size", empty: "This folder is empty.", root: "Tembrix",
      download: "Download", rename: "Rename", remove: "Delete",
      folderName: "Name of the new folder:", newName: "New name:",
      confirmDelete: "Delete \u201c%s\u201d?", uploading: "Uploading %s\u2026",
      uploaded: "%n file(s) uploaded.", failed: "Failed: %s", badName: "Names cannot contain \u201c/\u201d.",
      codePrompt: "Enter the code shown in Tembrix under the address:", pair: "Connect"
    },
    zh: {
      title: "Tembrix WiFi 传输",
      hint: "上传时请保持 Tembrix 停留在 WiFi 传输页面。",
      choose: "选择文件", upload: "上传", newFolder: "新建文件夹", reload: "刷新",
      name: "名称", size: "大小", empty: "此文件夹为空。", root: "Tembrix",
      download: "下载", rename: "重命名", remove: "删除",
      folderName: "新文件夹名称：", newName: "新名称：",
      confirmDelete: "确定删除“%s”？", uploading: "正在上传 %s…",
      uploaded: "已上传 %n 个文件。", failed: "失败：%s", badName: "名称不能包含“/”。",
      codePrompt: "请输入 Tembrix 中地址下方显示的配对码：", pair: "连接"
    }
  };
  var t = /^zh/i.test(navigator.language || "") ? texts.zh : texts.en;

  var currentPath = "/";
  var $ = function (id) { return document.getElementById(id); };

  function say(text, isError) {
    var m = $("message");
    m.textContent = text || "";
    m.className = isError ? "message error" : "message";
  }

  function formatSize(bytes) {
    var units = ["B", "KB", "MB", "GB"];
    var n = Number(bytes) || 0, i = 0;
    while (n >= 1024 && i < units.length - 1) { n /= 1024; i++; }
    return (i === 0 ? n : n.toFixed(1)) + " " + units[i];
  }

  function isFolder(entry) { return /\/$/.test(entry.path); }

  function request(method, url, body, onProgress) {
    return new Promise(function (resolve, reject) {
      var xhr = new XMLHttpRequest();
      xhr.open(method, url);
      if (onProgress && xhr.upload) {
        xhr.upload.onprogress = function (e) { if (e.lengthComputable) onProgress(e.loaded / e.total); };
      }
      xhr.onload = function () {
        if (xhr.status >= 200 && xhr.status < 300) return resolve(xhr.responseText);
        var error = new Error(xhr.responseText || (xhr.status + " " + xhr.statusText));
        // Not paired yet, or the app was opened again with a new code: the code form says so.
        error.needsCode = xhr.status === 403 && url !== "/pair";
        if (error.needsCode) askCode();
        reject(error);
      };
      xhr.onerror = function () { reject(new Error(xhr.statusText || "network error")); };
      if (typeof body === "string") xhr.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
      xhr.send(body || null);
    });
  }

  function post(route, fields) {
    return request("POST", route, new URLSearchParams(fields).toString());
  }

  function fail(error) {
    if (error.needsCode) say("");
    else say(t.failed.replace("%s", error.message), true);
  }

  function askCode() {
    $("pair-form").hidden = false;
    $("code-input").focus();
  }

  function pair(event) {
    event.preventDefault();
    var code = $("code-input").value.trim();
    if (!code) return;
    post("/pair", { code: code }).then(function () {
      $("pair-form").hidden = true;
      $("code-input").value = "";
      say("");
      return reload();
    }).catch(fail);
  }

  function renderBreadcrumbs() {
    var nav = $("breadcrumbs");
    nav.textContent = "";
    var parts = currentPath.split("/").filter(Boolean);
    var path = "/";
    var add = function (label, target) {
      var a = document.createElement("a");
      a.href = "#";
      a.textContent = label;
      a.onclick = function (e) { e.preventDefault(); open(target); };
      nav.appendChild(a);
    };
    add(t.root, "/");
    parts.forEach(function (part) {
      path += part + "/";
      nav.appendChild(document.createTextNode(" / "));
      add(part, path);
    });
  }

  function actionButton(label, handler) {
    var b = document.createElement("button");
    b.type = "button";
    b.textContent = label;
    b.onclick = handler;
    return b;
  }

  function renderListing(entries) {
    var body = $("listing");
    body.textContent = "";
    entries.sort(function (a, b) {
      if (isFolder(a) !== isFolder(b)) return isFolder(a) ? -1 : 1;
      return String(a.name).localeCompare(String(b.name));
    });
    entries.forEach(function (entry) {
      var row = document.createElement("tr");
      var name = document.createElement("td");
      var size = document.createElement("td");
      var actions = document.createElement("td");
      size.className = "size";
      actions.className = "actions";
      if (isFolder(entry)) {
        var a = document.createElement("a");
        a.href = "#";
        a.className = "folder";
        a.textContent = entry.name;
        a.onclick = function (e) { e.preventDefault(); open(entry.path); };
        name.appendChild(a);
      } else {
        name.textContent = entry.name;
        size.textContent = formatSize(entry.size);
        actions.appendChild(actionButton(t.download, function () {
          window.location.href = "/download?id=" + encodeURIComponent(entry.id);
        }));
      }
      actions.appendChild(actionButton(t.rename, function () { rename(entry); }));
      actions.appendChild(actionButton(t.remove, function () { remove(entry); }));
      row.appendChild(name);
      row.appendChild(size);
      row.appendChild(actions);
      body.appendChild(row);
    });
    $("empty").hidden = entries.length > 0;
  }

  function open(path) {
    currentPath = path;
    renderBreadcrumbs();
    return request("GET", "/list?path=" + encodeURIComponent(path)).then(function (text) {
      var entries = JSON.parse(text);
      renderListing(Array.isArray(entries) ? entries : []);
    }).catch(fail);
  }

  function reload() { return open(currentPath); }

  function askName(prompt, initial) {
    var name = window.prompt(prompt, initial || "");
    if (name === null) return null;
    name = name.trim();
    if (!name) return null;
    if (name.indexOf("/") >= 0 || name === "." || name === "..") { say(t.badName, true); return null; }
    return name;
  }

  function rename(entry) {
    var name = askName(t.newName, entry.name);
    if (!name || name === entry.name) return;
    var parent = entry.path.replace(/[^\/]+\/?$/, "");
    var fields = isFolder(entry) ? { oldPath: entry.path, newPath: parent + name + "/" }
                                 : { id: entry.id, newPath: parent + name };
    post("/move", fields).then(reload).catch(fail);
  }

  function remove(entry) {
    if (!window.confirm(t.confirmDelete.replace("%s", entry.name))) return;
    post("/delete", isFolder(entry) ? { path: entry.path } : { id: entry.id }).then(reload).catch(fail);
  }

  function newFolder() {
    var name = askName(t.folderName, "");
    if (!name) return;
    post("/create", { path: currentPath + name + "/" }).then(reload).catch(fail);
  }

  function upload(event) {
    event.preventDefault();
    var files = Array.prototype.slice.call($("file-input").files);
    if (!files.length) return;
    var bar = $("progress");
    var button = $("upload-button");
    button.disabled = true;
    bar.hidden = false;
    var done = 0;
    var next = function () {
      if (done === files.length) {
        say(t.uploaded.replace("%n", String(done)));
        return Promise.resolve();
      }
      var file = files[done];
      say(t.uploading.replace("%s", file.name));
      var form = new FormData();
      form.append("path", currentPath);
      form.append("files[]", file, file.name);
      return request("POST", "/upload", form, function (fraction) {
        bar.value = (done + fraction) / files.length;
      }).then(function () { done++; return next(); });
    };
    next().catch(fail).then(function () {
      bar.hidden = true;
      bar.value = 0;
      $("file-input").value = "";
      $("chosen").textContent = "";
      button.disabled = true;
      return reload();
    });
  }

  function init() {
    Array.prototype.forEach.call(document.querySelectorAll("[data-text]"), function (el) {
      var key = el.getAttribute("data-text");
      if (t[key]) el.textContent = t[key];
    });
    document.title = t.title;
    $("file-input").onchange = function () {
      var names = Array.prototype.map.call(this.files, function (f) { return f.name; });
      $("chosen").textContent = names.join(", ");
      $("upload-button").disabled = names.length === 0;
    };
    $("upload-form").onsubmit = upload;
    $("pair-form").onsubmit = pair;
    $("new-folder").onclick = newFolder;
    $("reload").onclick = reload;
    open("/");
  }

  init();
})();
