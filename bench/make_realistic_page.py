#!/usr/bin/env python3
"""Writes a long HTML page like the ones users capture: headings, paragraphs,
tables, and photos (drawn by the page's script on canvases, so no image files
are needed). Printed by the program it gives a PDF of about 30 pages.
    make_realistic_page.py OUT.html"""
import sys

WORDS = ("the quick brown fox jumps over a lazy dog while seven wizards box and "
         "pack my liquor jugs with five dozen quartz sphinxes judging vows").split()


def paragraph(n):
    return " ".join(WORDS[(n * 7 + i * 3) % len(WORDS)] for i in range(90)).capitalize() + "."


parts = ["<!doctype html><html><head><meta charset=utf-8><title>Quarterly field report</title>",
         "<style>body{font-family:DejaVu Serif,serif;margin:2em}table{border-collapse:collapse;width:100%}"
         "td,th{border:1px solid #889;padding:3px 6px}th{background:linear-gradient(#dde,#bbd)}"
         "tr:nth-child(even){background:#f2f2f8}canvas{width:100%;height:260px;display:block;margin:1em 0}"
         "h2{color:#234;border-bottom:2px solid #46a}</style></head><body>"]
for section in range(33):
    parts.append(f"<h2>Section {section + 1}: findings</h2>")
    for p in range(3):
        parts.append(f"<p>{paragraph(section * 3 + p)}</p>")
    if section % 2 == 0:
        rows = "".join(f"<tr><td>{r + 1}</td><td>{WORDS[r % len(WORDS)]}</td><td>{(r * 37) % 1000 / 10:.1f}</td>"
                       f"<td>{(r * 53) % 97}%</td></tr>" for r in range(14))
        parts.append(f"<table><tr><th>#</th><th>Item</th><th>Value</th><th>Share</th></tr>{rows}</table>")
    else:
        parts.append(f"<canvas class=photo data-seed={section}></canvas>")
parts.append("""<script>
for (const c of document.querySelectorAll('canvas.photo')) {
  const w = c.width = 900, h = c.height = 300, g = c.getContext('2d');
  let s = Number(c.dataset.seed) * 9301 + 49297;
  const rnd = () => (s = (s * 9301 + 49297) % 233280) / 233280;
  const sky = g.createLinearGradient(0, 0, 0, h);
  sky.addColorStop(0, `hsl(${200 + rnd() * 40},70%,${55 + rnd() * 20}%)`);
  sky.addColorStop(1, `hsl(${30 + rnd() * 30},60%,80%)`);
  g.fillStyle = sky; g.fillRect(0, 0, w, h);
  for (let i = 0; i < 400; ++i) {
    g.fillStyle = `hsla(${rnd() * 360},${40 + rnd() * 40}%,${30 + rnd() * 50}%,${0.2 + rnd() * 0.5})`;
    g.beginPath(); g.arc(rnd() * w, h * 0.4 + rnd() * h * 0.6, 3 + rnd() * 30, 0, 7); g.fill();
  }
  const img = g.getImageData(0, 0, w, h);
  for (let i = 0; i < img.data.length; i += 4) { const n = (rnd() - 0.5) * 40; img.data[i] += n; img.data[i + 1] += n; img.data[i + 2] += n; }
  g.putImageData(img, 0, 0);
}
</script></body></html>""")
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write("\n".join(parts))
