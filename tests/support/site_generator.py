"""Generated web sites for the crawler's tests and benchmark.

Two sites, both served by http_test_server.py:

/gen/<n>/p<i>.html   a site of n pages. Page i links to its children
                     F*i+1 .. F*i+F (F = 17, those below n), to its parent and
                     to p0 (cycles), in three link forms (relative,
                     root-relative, absolute), and carries about 2 KB of
                     text, so that links fall on every window position.
/gen/<n>/truth?level=L
                     the absolute URLs of the pages within L links of p0, one
                     per line (the set a crawl to level L must find).

/t/...               a small fixed site with the awkward cases: link
                     depths 0..3, a cycle, a link across the 1024-byte window
                     boundary, .js and .css files with links, redirect chains
                     of two and three steps, 404 and 500 pages, a text page,
                     a link to another host and a robots.txt.
"""

FANOUT = 17
FILLER = (b"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
          b"eiusmod tempor incididunt ut labore et dolore magna aliqua. ")


def gen_children(n, i):
    return [c for c in range(FANOUT * i + 1, FANOUT * i + FANOUT + 1) if c < n]


def gen_page(n, i, port):
    links = []
    for k, c in enumerate(gen_children(n, i)):
        form = (i + k) % 3
        if form == 0:
            href = "p%d.html" % c
        elif form == 1:
            href = "/gen/%d/p%d.html" % (n, c)
        else:
            href = "http://127.0.0.1:%d/gen/%d/p%d.html" % (port, n, c)
        links.append(b'<li><a href="%s">page %d</a> %s</li>\n'
                     % (href.encode(), c, FILLER[: (c * 7) % len(FILLER)]))
    if i > 0:
        links.append(b'<a href="p%d.html">up</a>\n' % ((i - 1) // FANOUT))
    links.append(b'<a href="/gen/%d/p0.html">home</a>\n' % n)
    body = (b"<!DOCTYPE html>\n<html><head><title>Page %d</title></head><body>\n"
            b"<p>%s</p>\n<ul>\n" % (i, FILLER * 8)
            + b"".join(links) + b"</ul>\n<p>%s</p></body></html>\n" % FILLER * 1)
    return body


def gen_truth(n, level, port):
    seen = {0}
    frontier = [0]
    for _ in range(level):
        nxt = []
        for i in frontier:
            for c in gen_children(n, i):
                if c not in seen:
                    seen.add(c)
                    nxt.append(c)
        frontier = nxt
    return b"".join(b"http://127.0.0.1:%d/gen/%d/p%d.html\n" % (port, n, i)
                    for i in sorted(seen))


def html(title, body):
    return (b"<html><head><title>%s</title></head><body>\n%s\n</body></html>\n"
            % (title, body))


def boundary_page():
    # The href value of the link to boundary-target.html starts a few bytes
    # before offset 1024 and ends behind it.
    head = b"<html><head><title>Boundary</title></head><body>\n<p>"
    link = b'<a href="boundary-target.html">across</a>'
    value_at = link.index(b"boundary")
    pad = 1024 - 8 - value_at - len(head) - len(b"</p>\n")
    return head + b"x" * pad + b"</p>\n" + link + b"\n</body></html>\n"


def fixture(path, port):
    """(status, headers, body) for a path of the fixed site, or None."""
    origin = "http://127.0.0.1:%d" % port
    text_html = [("Content-Type", "text/html")]
    if path == "/robots.txt":
        return 200, [("Content-Type", "text/plain")], \
            b"User-agent: *\nDisallow: /t/private/\n"
    if path == "/t/index.html":
        return 200, text_html, html(b"Index", (
            b'<a href="a.html">A</a> <a href="b.html">B</a> <a href="index.html">self</a>\n'
            b'<link rel="stylesheet" href="style.css"> <script src="app.js"></script>\n'
            b'<a href="r1">two redirects</a> <a href="rr1">three redirects</a>\n'
            b'<a href="missing.html">404</a> <a href="error.html">500</a>\n'
            b'<a href="data.txt">text</a> <a href="boundary.html">boundary</a>\n'
            b'<a href="private/secret.html">private</a>\n'
            b'<a href="http://127.0.0.2:%d/t/elsewhere.html">elsewhere</a>\n'
            b'<a href="picture.gif">picture</a>\n' % port))
    if path == "/t/a.html":
        return 200, text_html, html(b"A", b'<a href="a1.html">A1</a> <a href="index.html">home</a>')
    if path == "/t/a1.html":
        return 200, text_html, html(b"A1", b'<a href="a2.html">A2</a>')
    if path == "/t/a2.html":
        return 200, text_html, html(b"A2", b'<a href="a3.html">A3</a>')
    if path in ("/t/a3.html", "/t/b1.html", "/t/r3.html", "/t/rr4.html",
                "/t/boundary-target.html", "/t/css-link.html", "/t/js-link.html",
                "/t/txt-link.html", "/t/private/secret.html"):
        return 200, text_html, html(path.encode(), b"leaf")
    if path == "/t/b.html":
        return 200, text_html, html(b"B", b'<a href="a.html">A again</a> <a href="b1.html">B1</a>')
    if path == "/t/boundary.html":
        return 200, text_html, boundary_page()
    if path == "/t/style.css":
        return 200, [("Content-Type", "text/css")], \
            b"/* see %s/t/css-link.html */\nbody { color: black; }\n" % origin.encode()
    if path == "/t/app.js":
        return 200, [("Content-Type", "application/javascript")], \
            b'var page = "<html><title>not a page</title>";\n' \
            b'var next = "%s/t/js-link.html";\n' % origin.encode()
    if path == "/t/data.txt":
        return 200, [("Content-Type", "text/plain")], \
            b"plain text naming %s/t/txt-link.html here\n" % origin.encode()
    if path == "/t/r1":
        return 302, [("Location", "%s/t/r2" % origin)], b""
    if path == "/t/r2":
        return 302, [("Location", "%s/t/r3.html" % origin)], b""
    if path in ("/t/rr1", "/t/rr2", "/t/rr3"):
        nxt = {"/t/rr1": "rr2", "/t/rr2": "rr3", "/t/rr3": "rr4.html"}[path]
        return 301, [("Location", "%s/t/%s" % (origin, nxt))], b""
    if path == "/t/error.html":
        return 500, text_html, b"<html><body>server error</body></html>"
    return None
