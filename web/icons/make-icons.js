// Turns the pixel pictures of this folder (NAME.txt) into PNG files (OUT_DIR/NAME.png).
// A picture file holds comment lines ("# ..."), palette lines ("X = #rrggbb" or "X = none")
// and then one line of palette characters per pixel row.
// usage: node make-icons.js ICON_DIR OUT_DIR
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// Reads a picture file into { width, height, rgba } or throws naming the faulty line.
function readPicture(file) {
  const palette = new Map();
  const rows = [];
  fs.readFileSync(file, "utf8").split("\n").forEach((line, index) => {
    const where = `${file}:${index + 1}`;
    if (line === "" || line.startsWith("#")) return;
    const entry = /^(\S) = (none|#[0-9a-fA-F]{6})$/.exec(line);
    if (entry) {
      const rgba = entry[2] === "none" ? [0, 0, 0, 0]
                 : [1, 3, 5].map((i) => parseInt(entry[2].substr(i, 2), 16)).concat(255);
      palette.set(entry[1], rgba);
      return;
    }
    if (rows.length && line.length !== rows[0].length) throw new Error(`${where}: row width differs`);
    for (const ch of line) if (!palette.has(ch)) throw new Error(`${where}: '${ch}' is not in the palette`);
    rows.push(line);
  });
  if (!rows.length) throw new Error(`${file}: no pixel rows`);
  const rgba = rows.flatMap((row) => [...row].flatMap((ch) => palette.get(ch)));
  return { width: rows[0].length, height: rows.length, rgba };
}

function encodePng({ width, height, rgba }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits per channel, RGBA, no interlace
  const scanlines = Buffer.alloc(height * (1 + width * 4));
  for (let y = 0; y < height; y++) {
    const start = y * (1 + width * 4); // each row starts with filter type 0
    scanlines.set(rgba.slice(y * width * 4, (y + 1) * width * 4), start + 1);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(scanlines)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const [iconDir, outDir] = process.argv.slice(2);
if (!iconDir || !outDir) {
  console.error("usage: node make-icons.js ICON_DIR OUT_DIR");
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
for (const name of fs.readdirSync(iconDir).filter((f) => f.endsWith(".txt")).sort()) {
  const png = encodePng(readPicture(path.join(iconDir, name)));
  fs.writeFileSync(path.join(outDir, name.replace(/\.txt$/, ".png")), png);
}
