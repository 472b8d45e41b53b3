// Opens the index page of a collection that Cavalith wrote in headless Chromium and checks it:
// an HTML5 document in UTF-8 with a language and a heading; one card per converted game, in the
// order given, headed by the game's name as the cave file has it (markup and all, as text), its
// link leading to the game's page, which opens, and its picture to the game's first picture,
// which loads at the size its width and height give, unsmoothed; every link and picture of the
// index leads to a file that is there; nothing of the games' texts runs; axe-core finds no
// serious or critical fault; the light and the dark colour scheme and the print rules apply, and
// nothing overflows a narrow window.
//
//   node check_index.js --index DIR/index.html --games GAME.bd[,GAME.bd...] [--format bmp|png]
//
// The games are the cave files of the converted games in the order of the index, as paths from
// DIR (comma-separated). Chromium as for check_page.js. Exits 0 when every check passes, 1 with
// a list of failures otherwise.
'use strict';

const fs = require('fs');
const path = require('path');
const {
  fileNames, urlPathBytes, fileUrl, bmpSize, pngSize, checkShownColors, checkColourSchemes,
  launchChromium, openWatchedPage, checkDocument,
} = require('./check_page.js');

function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i];
    if (!key.startsWith('--') || i + 1 >= argv.length) throw new Error(`bad argument ${key}`);
    args[key.slice(2)] = argv[i + 1];
  }
  if (!args.index || !args.games) throw new Error('--index and --games are needed');
  return args;
}

// The file that a link path of the index names, relative to folder, as the bytes of its path;
// null when the path is not in the form the index writes (see urlPathBytes; "/" separates).
function linkedFile(folder, link) {
  if (link === null) return null;
  const parts = link.split('/').map(urlPathBytes);
  if (parts.some((p) => p === null)) return null;
  return Buffer.concat([Buffer.from(folder + '/'), ...parts.flatMap((p, i) =>
    i === 0 ? [p] : [Buffer.from('/'), p])]);
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const folder = path.dirname(path.resolve(args.index));
  const games = args.games.split(',').map((g) => fileNames(path.join(folder, g)).game);
  const format = args.format || 'bmp';
  const pictureSize = format === 'png' ? pngSize : bmpSize;
  const failures = [];
  const fail = (text) => failures.push(text);

  const browser = await launchChromium();
  try {
    const { context, page, pageErrors } =
      await openWatchedPage(browser, fileUrl(Buffer.from(path.resolve(args.index))));

    const title = await checkDocument(page, fail);
    const doc = await page.evaluate(() => ({
      h1: document.querySelectorAll('h1').length,
      links: [...document.querySelectorAll('a[href]')].map((a) => a.getAttribute('href')),
      pictures: [...document.querySelectorAll('img')].map((im) => im.getAttribute('src')),
      scripts: document.scripts.length,
    }));
    if (!title) fail('no title');
    if (doc.h1 !== 1) fail(`${doc.h1} h1 headings, not one`);
    // Every link and picture leads to a file that is there.
    for (const link of [...doc.links, ...doc.pictures]) {
      const file = linkedFile(folder, link);
      if (file === null) fail(`"${link}" is no link path of the form the index writes`);
      else if (!fs.existsSync(file)) fail(`"${link}" leads to no file`);
    }

    const cards = page.locator('li.card');
    const count = await cards.count();
    if (count !== games.length) fail(`${count} game cards for ${games.length} games`);
    for (let i = 0; i < Math.min(count, games.length); ++i) {
      const card = cards.nth(i);
      await card.scrollIntoViewIfNeeded();
      const img = card.locator('.picture img').first();
      await img.evaluate((el) =>
        el.complete
          ? true
          : new Promise((resolve) => {
              el.addEventListener('load', resolve, { once: true });
              el.addEventListener('error', resolve, { once: true });
              setTimeout(resolve, 15000);
            }),
      );
      const info = await card.evaluate((el) => {
        const im = el.querySelector('img');
        const link = el.querySelector('h2 a');
        return {
          src: im ? im.getAttribute('src') : null,
          alt: im ? im.getAttribute('alt') : '',
          width: im ? Number(im.getAttribute('width')) : 0,
          height: im ? Number(im.getAttribute('height')) : 0,
          complete: im ? im.complete : false,
          naturalWidth: im ? im.naturalWidth : 0,
          naturalHeight: im ? im.naturalHeight : 0,
          rendering: im ? getComputedStyle(im).imageRendering : '',
          href: link ? link.getAttribute('href') : null,
          name: link ? link.textContent : '',
        };
      });
      const label = `card ${i + 1} (${games[i]})`;
      if (info.name !== games[i]) fail(`${label}: named "${info.name}"`);
      if (!info.alt) fail(`${label}: its picture has no alt text`);
      const picture = linkedFile(folder, info.src);
      if (picture === null || !fs.existsSync(picture)) {
        fail(`${label}: its picture ${info.src} is no file`);
      } else {
        const size = pictureSize(picture);
        if (info.width !== size.width || info.height !== size.height) {
          fail(`${label}: width="${info.width}" height="${info.height}", the file is ` +
               `${size.width}x${size.height}`);
        }
        if (!info.complete || info.naturalWidth !== size.width ||
            info.naturalHeight !== size.height) {
          fail(`${label}: its picture loaded ${info.complete} at ` +
               `${info.naturalWidth}x${info.naturalHeight}`);
        }
        if (info.rendering !== 'pixelated') fail(`${label}: image-rendering ${info.rendering}`);
        if (i < 3) await checkShownColors(img, picture, label, fail);
      }
      // The game's page opens, and is the game's.
      const target = linkedFile(folder, info.href);
      if (target === null || !fs.existsSync(target)) {
        fail(`${label}: links to ${info.href}, no file`);
      } else {
        const gamePage = await context.newPage();
        gamePage.on('pageerror', (e) => pageErrors.push(`${info.href}: ${e}`));
        await gamePage.goto(fileUrl(target), { waitUntil: 'load' });
        const heading = await gamePage.evaluate(() =>
          (document.querySelector('h1') || {}).textContent || '');
        if (heading !== games[i]) fail(`${label}: its page is headed "${heading}"`);
        await gamePage.close();
      }
    }

    const injected = await page.evaluate(() => window.cavalithInjected);
    if (injected !== undefined) fail(`a text of a cave file ran as script (${injected})`);
    if (doc.scripts !== 0) fail(`the index holds ${doc.scripts} script elements`);

    // A phone-sized window: nothing wider than the window.
    await page.setViewportSize({ width: 390, height: 844 });
    const overflow = await page.evaluate(
      () => document.documentElement.scrollWidth - document.documentElement.clientWidth,
    );
    if (overflow > 0) fail(`the index is ${overflow}px wider than a 390px window`);
    await page.setViewportSize({ width: 1400, height: 900 });

    await checkColourSchemes(page, fail);

    // Accessibility, in both colour schemes: axe-core's serious and critical findings fail.
    for (const scheme of ['dark', 'light']) {
      await page.emulateMedia({ media: 'screen', colorScheme: scheme });
      if (!(await page.evaluate(() => typeof window.axe !== 'undefined'))) {
        await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
      }
      const results = await page.evaluate(() => window.axe.run(document));
      for (const v of results.violations) {
        const where = v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join('; ');
        const text = `axe (${scheme}): ${v.impact} ${v.id}: ${v.help} at ${where}`;
        if (v.impact === 'serious' || v.impact === 'critical') fail(text);
        else console.log(`note: ${text}`);
      }
    }
    for (const e of pageErrors) fail(`page error: ${e}`);
    console.log(`${count} game cards, every link and picture there, title "${title}"`);
  } finally {
    await browser.close();
  }
  if (failures.length > 0) {
    for (const f of failures) console.log(`FAIL: ${f}`);
    process.exit(1);
  }
  console.log('index check passed');
}

main().catch((e) => {
  console.log(`FAIL: ${e.stack || e}`);
  process.exit(1);
});
