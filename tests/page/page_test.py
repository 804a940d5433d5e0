#!/usr/bin/env python3
"""The notice page as a browser shows it, in headless Chromium.

Wine's browser control renders nothing here (its HTML engine can't be
installed), so a real browser stands in for it. Page 104 is taken from the
built kestrel.exe, loaded unchanged into a frame of the dialog's client size
(290 x 138 dialog units in MS Shell Dlg 8 are about 435 x 224 pixels at 96 dpi)
without scroll bars, as the dialog hosts it, and given the two values the dialog
writes once the page has loaded: the anchor's href and the version's text.
Then the layout is measured and a screenshot saved.

    page_test.py --exe build/win32/kestrel.exe --artifacts artifacts
"""
import argparse
import html.parser
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

RT_HTML, PAGE_ID, RUSSIAN = 23, 104, 1049
WIDTH, HEIGHT = 435, 225
LINK = "https://www.microsoft.com/download/en/details.aspx?id=24872"
VERSION = "4.0"
NBSP = "\u00a0"


def resource(path, rtype, rid, lang):
    """The bytes of one resource of a PE file, found through its resource directory."""
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            vsize, va, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            if va <= rva < va + max(vsize, raw_size):
                return rva - va + raw
        raise ValueError("RVA %#x in no section" % rva)

    base = offset(rsrc_rva)

    def entry(directory, wanted):
        named, numbered = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            if not name & 0x80000000 and name == wanted:
                return target
        raise KeyError(wanted)

    by_type = entry(0, rtype) & 0x7FFFFFFF
    by_name = entry(by_type, rid) & 0x7FFFFFFF
    leaf = entry(by_name, lang)
    rva, size = struct.unpack_from("<II", data, base + leaf)
    start = offset(rva)
    return data[start:start + size]


# The frame holds the page as stored; the script plays the dialog's part once
# the frame has loaded (like the dialog, after the document has completed) and
# leaves what it measured in the wrapper's body.
WRAPPER = """<!DOCTYPE html>
<html><head><style>
html, body { margin: 0; padding: 0; overflow: hidden; }
iframe { display: block; border: 0; width: %(w)dpx; height: %(h)dpx; }
</style></head>
<body><iframe id="page" scrolling="no" src="page104.htm"></iframe>
<script>
var frame = document.getElementById("page");
frame.addEventListener("load", function () {
  var doc = frame.contentDocument, win = frame.contentWindow;
  var out = {};
  try {
    var link = doc.getElementById("dotnetLink");
    var version = doc.getElementById("version");
    var button = doc.getElementById("ButtonOK");
    link.href = %(link)s;
    version.innerText = %(version)s;
    var rect = function (e) {
      var r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    out = {
      charset: doc.characterSet,
      compatMode: doc.compatMode,
      viewport: { width: win.innerWidth, height: win.innerHeight },
      scroll: { width: doc.scrollingElement.scrollWidth,
                height: doc.scrollingElement.scrollHeight },
      background: win.getComputedStyle(doc.body).backgroundColor,
      paragraph: version.closest("p").textContent,
      paragraphRect: rect(version.closest("p")),
      versionText: version.innerText,
      versionWeight: win.getComputedStyle(version).fontWeight,
      versionRect: rect(version),
      href: link.href,
      linkText: link.textContent,
      linkTarget: link.target,
      linkRect: rect(link),
      buttonText: button.textContent,
      buttonRect: rect(button)
    };
  } catch (e) {
    out = { error: String(e) };
  }
  document.body.setAttribute("data-measured", JSON.stringify(out));
});
</script></body></html>
"""


class Measured(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.value = None

    def handle_starttag(self, tag, attrs):
        if tag == "body":
            self.value = dict(attrs).get("data-measured")


def chromium(profile, *args):
    command = [
        shutil.which("chromium") or "chromium",
        "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-quic", "--disable-dev-shm-usage",
        # No network here, and none wanted: every host name fails to resolve.
        "--host-resolver-rules=MAP * ~NOTFOUND",
        # Lets the wrapper reach into the frame, a file of the same folder.
        "--allow-file-access-from-files",
        "--hide-scrollbars", "--force-device-scale-factor=1",
        "--window-size=%d,%d" % (WIDTH, HEIGHT),
        # Time enough for the frame's load and the script before the result is taken.
        "--virtual-time-budget=5000",
        "--user-data-dir=" + profile,
    ] + list(args)
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=90)
    if done.returncode != 0:
        sys.stderr.write(done.stderr.decode(errors="replace"))
        raise RuntimeError("chromium exited with %d" % done.returncode)
    return done.stdout.decode("utf-8")


class Checks:
    def __init__(self):
        self.failures = 0

    def expect(self, ok, what, actual=None):
        if not ok:
            self.failures += 1
            print("FAILED: %s%s" % (what, "" if actual is None else " (got %r)" % (actual,)))


def check(m, c):
    if "error" in m:
        c.expect(False, "the bindings ran", m["error"])
        return
    vw, vh = m["viewport"]["width"], m["viewport"]["height"]
    c.expect((vw, vh) == (WIDTH, HEIGHT), "the page's viewport is the client area", (vw, vh))
    c.expect(m["charset"].lower() == "windows-1251", "decoded as windows-1251", m["charset"])
    c.expect(m["compatMode"] == "BackCompat", "no doctype: quirks mode, as in the control",
             m["compatMode"])
    c.expect(m["scroll"]["width"] <= vw and m["scroll"]["height"] <= vh,
             "everything fits the client area (the host shows no scroll bars)", m["scroll"])
    c.expect(m["background"] == "rgb(211, 211, 211)", "light grey background", m["background"])

    # The version, bold, between "версии" and "перейдите", with a no-break space each side.
    c.expect(m["versionText"] == VERSION, "the version's text", m["versionText"])
    c.expect(("версии" + NBSP + VERSION + NBSP + "перейдите") in m["paragraph"],
             "the version stands between the words", m["paragraph"])
    c.expect(int(m["versionWeight"]) >= 700, "the version is bold", m["versionWeight"])
    v, p = m["versionRect"], m["paragraphRect"]
    c.expect(v["right"] > v["left"] and v["bottom"] > v["top"], "the version takes up room", v)
    c.expect(p["left"] <= v["left"] and v["right"] <= p["right"] and
             p["top"] <= v["top"] and v["bottom"] <= p["bottom"],
             "the version is inside the paragraph", (v, p))
    c.expect(m["paragraph"].startswith("На вашем компьютере не установлена версия .Net" + NBSP +
                                       "Framework"), "the notice's text", m["paragraph"])
    c.expect(m["paragraph"].endswith("указанной ниже."), "the notice's end", m["paragraph"])

    # The link: the dialog's href, under the notice.
    c.expect(m["href"] == LINK, "the anchor's href", m["href"])
    c.expect(m["linkText"] == "Установка .Net Framework", "the link's text", m["linkText"])
    c.expect(m["linkTarget"] == "_blank", "the link opens a new window", m["linkTarget"])
    c.expect(m["linkRect"]["top"] >= p["bottom"] - 1, "the link is under the notice",
             (m["linkRect"], p))

    # The button: "ОК" in the bottom right corner.
    b = m["buttonRect"]
    c.expect(m["buttonText"] == "\u041e\u041a", "the button's text is Cyrillic ОК",
             m["buttonText"])
    c.expect(vw - 24 <= b["right"] <= vw and vh - 24 <= b["bottom"] <= vh,
             "the button sits at the bottom right", b)
    c.expect(b["left"] > vw / 2 and b["top"] > vh / 2, "the button is small and in the corner", b)
    c.expect(b["bottom"] <= m["linkRect"]["top"] or b["top"] >= m["linkRect"]["bottom"],
             "the button and the link do not overlap", (b, m["linkRect"]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", required=True)
    ap.add_argument("--artifacts", required=True)
    args = ap.parse_args()

    page = resource(args.exe, RT_HTML, PAGE_ID, RUSSIAN)
    work = tempfile.mkdtemp(prefix="kestrel-page-")
    try:
        with open(os.path.join(work, "page104.htm"), "wb") as f:
            f.write(page)
        wrapper = os.path.join(work, "notice.html")
        with open(wrapper, "w", encoding="utf-8") as f:
            f.write(WRAPPER % {"w": WIDTH, "h": HEIGHT, "link": json.dumps(LINK),
                               "version": json.dumps(VERSION)})
        url = "file://" + wrapper

        parser = Measured()
        parser.feed(chromium(os.path.join(work, "profile-dom"), "--dump-dom", url))
        if parser.value is None:
            print("FAILED: the page reported no measurements")
            return 1
        measured = json.loads(parser.value)
        print(json.dumps(measured, ensure_ascii=False, indent=1))
        checks = Checks()
        check(measured, checks)

        os.makedirs(args.artifacts, exist_ok=True)
        shot = os.path.join(os.path.abspath(args.artifacts), "page.png")
        if os.path.exists(shot):
            os.remove(shot)
        chromium(os.path.join(work, "profile-shot"), "--screenshot=" + shot, url)
        checks.expect(os.path.getsize(shot) > 0 if os.path.exists(shot) else False,
                      "a screenshot at " + shot)
        print("screenshot: " + shot)
        return 1 if checks.failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
