// Debian's chromium, headless, through playwright-core: found on PATH, started with a persistent
// profile in a directory of the caller's or without one, without the sandbox when running as
// root.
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

// How Chromium is started: headless, without the background services that would reach out to
// the network, without the sandbox as root.
function launchOptions() {
  const asRoot = process.getuid() === 0;
  return {
    executablePath: chromiumOnPath(),
    headless: true,
    chromiumSandbox: !asRoot,
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           ...(asRoot ? ["--no-sandbox"] : [])],
  };
}

// Resolves to the browser context; `options` are passed on (a viewport, for example).
function launchChromium(userDataDir, options = {}) {
  return chromium.launchPersistentContext(userDataDir, { ...launchOptions(), ...options });
}

// Resolves to a browser without a profile, for contexts of their own.
function launchBrowser() {
  return chromium.launch(launchOptions());
}

module.exports = { launchChromium, launchBrowser };
