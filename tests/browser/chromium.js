// Debian's chromium, headless, through playwright-core: found on PATH, started with a persistent
// profile in a directory of the caller's, without the sandbox when running as root.
"use strict";
const fs = require("fs");
const path = require("path");
const { chromium } = require("playwright-core");

function chromiumOnPath() {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(dir, "chromium");
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  throw new Error("no chromium on PATH");
}

// Resolves to the browser context; `options` are passed on (a viewport, for example).
function launchChromium(userDataDir, options = {}) {
  const asRoot = process.getuid() === 0;
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumOnPath(),
    headless: true,
    chromiumSandbox: !asRoot,
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           ...(asRoot ? ["--no-sandbox"] : [])],
    ...options,
  });
}

module.exports = { launchChromium };
