// Opens a page that Cavalith wrote in headless Chromium and checks that it renders: the page is
// an HTML5 document in an 8-bit character set, every cave card is there with the name of its
// cave, every picture has loaded at the size its BMP header gives, and nothing overflows a
// narrow window.
//
//   node check_page.js --page DIR/game.html --cave-file DIR/game.bd
//                      [--size 648x360] [--screenshot out.png] [--narrow-screenshot out.png]
//
// Chromium is the one found on PATH (chromium or chromium-browser), or the one that
// CHROMIUM names. Exits 0 when every check passes, 1 with a list of failures otherwise.
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { pathToFileURL } = require('url');
const { chromium } = require('playwright-core');

const kChromiumFlags = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i];
    if (!key.startsWith('--') || i + 1 >= argv.length) throw new Error(`bad argument ${key}`);
    args[key.slice(2)] = argv[i + 1];
  }
  if (!args.page || !args['cave-file']) throw new Error('--page and --cave-file are needed');
  return args;
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch (e) {
      // not this name
    }
  }
  throw new Error('no chromium on PATH');
}

// Names of the caves in file order: the last "Name=" (or "name=") line of each [cave] section.
function caveNames(caveFile) {
  const names = [];
  let inCave = false;
  // The page passes the file's bytes through and declares windows-1252; read them the same way.
  const text = new TextDecoder('windows-1252').decode(fs.readFileSync(caveFile));
  for (const line of text.split('\n')) {
    const text = line.replace(/\r$/, '');
    if (['[cave]', '[CAVE]', '[Cave]'].includes(text)) {
      inCave = true;
      names.push('');
    } else if (['[/cave]', '[/CAVE]', '[/Cave]'].includes(text)) {
      inCave = false;
    } else if (inCave && (text.startsWith('Name=') || text.startsWith('name='))) {
      names[names.length - 1] = text.slice(5);
    }
  }
  return names;
}

// Width and height from the header of a 24-bit BMP file.
function bmpSize(file) {
  const header = fs.readFileSync(file).subarray(0, 26);
  if (header.toString('latin1', 0, 2) !== 'BM') throw new Error(`${file} is no BMP`);
  return { width: header.readInt32LE(18), height: Math.abs(header.readInt32LE(22)) };
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const pageFile = path.resolve(args.page);
  const folder = path.dirname(pageFile);
  const names = caveNames(args['cave-file']);
  const pictures = fs.readdirSync(folder).filter((f) => f.endsWith('.bmp')).sort();
  const failures = [];
  const fail = (text) => failures.push(text);

  if (pictures.length === 0) fail('the run wrote no pictures');
  let expectedSize = null;
  if (args.size) {
    const [w, h] = args.size.split('x').map(Number);
    expectedSize = { width: w, height: h };
  }

  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: kChromiumFlags,
  });
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    const pageErrors = [];
    page.on('pageerror', (e) => pageErrors.push(String(e)));
    page.on('console', (m) => {
      if (m.type() === 'error') pageErrors.push(m.text());
    });
    page.on('requestfailed', (r) => pageErrors.push(`request failed: ${r.url()}`));
    await page.goto(pathToFileURL(pageFile).href, { waitUntil: 'load' });

    const doc = await page.evaluate(() => ({
      doctype: document.doctype ? document.doctype.name : null,
      mode: document.compatMode,
      charset: document.characterSet,
      lang: document.documentElement.lang,
      viewport: !!document.querySelector('meta[name="viewport"]'),
      title: document.title,
      heading: (document.querySelector('h1') || {}).textContent || '',
    }));
    if (doc.doctype !== 'html' || doc.mode !== 'CSS1Compat') {
      fail(`not a standards-mode HTML5 document (${doc.doctype}, ${doc.mode})`);
    }
    if (doc.charset !== 'windows-1252') fail(`character set ${doc.charset}, not windows-1252`);
    if (!doc.lang) fail('no lang on the html element');
    if (!doc.viewport) fail('no viewport meta element');

    // Pictures load lazily: bring each card into view and wait for its picture.
    const cards = page.locator('article.card');
    const count = await cards.count();
    if (count !== pictures.length) {
      fail(`${count} cave cards for ${pictures.length} pictures`);
    }
    const seen = new Set();
    let loaded = 0;
    for (let i = 0; i < count; ++i) {
      const card = cards.nth(i);
      const img = card.locator('img');
      await card.scrollIntoViewIfNeeded();
      try {
        // Waits for the load or error event, at most 15 seconds; the state is checked below.
        await img.evaluate((el) =>
          el.complete
            ? true
            : new Promise((resolve) => {
                el.addEventListener('load', resolve, { once: true });
                el.addEventListener('error', resolve, { once: true });
                setTimeout(resolve, 15000);
              }),
        );
      } catch (e) {
        fail(`card ${i + 1}: ${e.message}`);
      }
      const info = await card.evaluate((el) => {
        const im = el.querySelector('img');
        const link = el.querySelector('a');
        const h2 = el.querySelector('h2');
        return {
          src: im ? im.getAttribute('src') : null,
          alt: im ? im.getAttribute('alt') : '',
          complete: im ? im.complete : false,
          naturalWidth: im ? im.naturalWidth : 0,
          naturalHeight: im ? im.naturalHeight : 0,
          shownWidth: im ? im.getBoundingClientRect().width : 0,
          shownHeight: im ? im.getBoundingClientRect().height : 0,
          href: link ? link.getAttribute('href') : null,
          name: h2 ? h2.textContent : '',
        };
      });
      const label = `card ${i + 1} (${info.src})`;
      if (!info.src || !pictures.includes(info.src)) {
        fail(`${label}: its picture is none of the files written`);
        continue;
      }
      if (seen.has(info.src)) fail(`${label}: a second card for the same picture`);
      seen.add(info.src);
      if (!info.alt) fail(`${label}: no alt text`);
      if (info.href !== info.src) fail(`${label}: links to ${info.href}`);
      const size = bmpSize(path.join(folder, info.src));
      if (!info.complete || info.naturalWidth !== size.width || info.naturalHeight !== size.height) {
        fail(`${label}: loaded ${info.complete} at ${info.naturalWidth}x${info.naturalHeight}, ` +
             `file is ${size.width}x${size.height}`);
      } else {
        ++loaded;
      }
      if (expectedSize && (size.width !== expectedSize.width || size.height !== expectedSize.height)) {
        fail(`${label}: picture is ${size.width}x${size.height}, not ${args.size}`);
      }
      // Shown without distortion.
      if (info.shownWidth > 0 &&
          Math.abs(info.shownHeight / info.shownWidth - size.height / size.width) > 0.01) {
        fail(`${label}: shown at ${info.shownWidth}x${info.shownHeight}, out of shape`);
      }
      const m = /_cave(\d+)/.exec(info.src);
      const cave = m ? Number(m[1]) : 0;
      if (cave < 1 || cave > names.length || info.name !== names[cave - 1]) {
        fail(`${label}: names the cave "${info.name}", the file has "${names[cave - 1]}"`);
      }
    }
    for (const p of pictures) {
      if (!seen.has(p)) fail(`no card shows ${p}`);
    }
    if (args.screenshot) await page.screenshot({ path: args.screenshot, fullPage: true });

    // A phone-sized window: one column, nothing wider than the window.
    await page.setViewportSize({ width: 390, height: 844 });
    await page.evaluate(() => window.scrollTo(0, 0));
    const overflow = await page.evaluate(
      () => document.documentElement.scrollWidth - document.documentElement.clientWidth,
    );
    if (overflow > 0) fail(`the page is ${overflow}px wider than a 390px window`);
    if (args['narrow-screenshot']) {
      await page.screenshot({ path: args['narrow-screenshot'], fullPage: false });
    }
    for (const e of pageErrors) fail(`page error: ${e}`);
    console.log(`${count} cave cards, ${loaded} pictures loaded at their natural size, title "${doc.title}"`);
  } finally {
    await browser.close();
  }
  if (failures.length > 0) {
    for (const f of failures) console.log(`FAIL: ${f}`);
    process.exit(1);
  }
  console.log('browser check passed');
}

main().catch((e) => {
  console.log(`FAIL: ${e.stack || e}`);
  process.exit(1);
});
