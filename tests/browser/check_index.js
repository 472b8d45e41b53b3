// Opens the index page of a collection that Cavalith wrote in headless Chromium and checks it:
// an HTML5 document in UTF-8 with a language and a heading; the games folder by folder, each
// folder headed by its path; one card per converted game, in the order given, headed by the
// game's name as the cave file has it (markup and all, as text) and naming its caves, its link
// leading to the game's page, which opens, is the game's and links back to the index, and its
// picture (none for a game without pictures) to the game's first picture, which loads at the
// size its width and height give, unsmoothed; every link and picture of the index leads to a
// file that is there; nothing of the games' texts runs; the search box narrows the cards to the
// games whose name or cave names hold the text typed, and without scripts it is hidden and
// every card shows; axe-core finds no serious or critical fault, in the light and the dark
// colour scheme, on the index and on a game's page; the print rules apply; nothing overflows a
// 390 pixel window, and the cards fill the width of a 1400 pixel one.
//
//   node check_index.js --index DIR/index.html --games GAME.bd[,GAME.bd...] [--format bmp|png]
//                       [--without-pictures GAME.bd[,GAME.bd...]]
//
// The games are the cave files of the converted games in the order of the index, as paths from
// DIR (comma-separated); those without pictures are named again after --without-pictures.
// Chromium as for check_page.js. Exits 0 when every check passes, 1 with a list of failures
// otherwise.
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

// Accessibility, in both colour schemes: axe-core's serious and critical findings fail.
async function checkAccessible(page, what, fail) {
  for (const scheme of ['dark', 'light']) {
    await page.emulateMedia({ media: 'screen', colorScheme: scheme });
    if (!(await page.evaluate(() => typeof window.axe !== 'undefined'))) {
      await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
    }
    const results = await page.evaluate(() => window.axe.run(document));
    for (const v of results.violations) {
      const where = v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join('; ');
      const text = `axe (${what}, ${scheme}): ${v.impact} ${v.id}: ${v.help} at ${where}`;
      if (v.impact === 'serious' || v.impact === 'critical') fail(text);
      else console.log(`note: ${text}`);
    }
  }
}

// The names of the games whose cards show.
async function shownGames(page) {
  return page.evaluate(() => [...document.querySelectorAll('article.card')]
    .filter((c) => c.offsetParent !== null)
    .map((c) => c.querySelector('h3').textContent));
}

// The search box: typing narrows the cards to the games whose name or cave names hold the text,
// in any case; the folder headings of folders without a card shown go too; emptied, every card
// shows again. Without scripts the box is hidden and every card shows.
async function checkSearch(page, caveFiles, fail) {
  const all = caveFiles.map((f) => f.game);
  const input = page.locator('input[type="search"]');
  if ((await input.count()) !== 1 || !(await input.isVisible())) {
    fail('no search box shown');
    return;
  }
  const label = await input.evaluate((el) => (el.labels && el.labels[0] ? el.labels[0].textContent : ''));
  if (!label.trim()) fail('the search box has no label');
  // A word of a game's name, a cave's name of another game in other capitals, nothing.
  const cave = caveFiles[caveFiles.length - 1].names.find((n) => n) || '';
  const tries = [all[0].slice(0, 4), cave.slice(1, 6).toUpperCase(), 'no game is called so'];
  for (const typed of tries) {
    await input.fill(typed);
    const expected = caveFiles
      .filter((f) => [f.game, ...f.names.map((n, c) => n || `Cave ${c + 1}`)]
        .some((t) => t.toLowerCase().includes(typed.toLowerCase())))
      .map((f) => f.game);
    const shown = await shownGames(page);
    if (JSON.stringify(shown) !== JSON.stringify(expected)) {
      fail(`search "${typed}" shows ${JSON.stringify(shown)}, not ${JSON.stringify(expected)}`);
    }
    const headings = await page.evaluate(() => [...document.querySelectorAll('main h2')]
      .filter((h) => h.offsetParent !== null).length);
    const folders = await page.evaluate(() => new Set([...document.querySelectorAll('article.card')]
      .filter((c) => c.offsetParent !== null)
      .map((c) => { let h = c.previousElementSibling; while (h && h.tagName !== 'H2') h = h.previousElementSibling; return h ? h.textContent : ''; })).size);
    if (headings !== folders) fail(`search "${typed}": ${headings} folder headings for ${folders} folders`);
  }
  await input.fill('');
  if (JSON.stringify(await shownGames(page)) !== JSON.stringify(all)) fail('emptied, not every game shows');

  // Without scripts: every game, and no search box that cannot work.
  const context = await page.context().browser().newContext({ javaScriptEnabled: false });
  const still = await context.newPage();
  await still.goto(page.url(), { waitUntil: 'load' });
  if (JSON.stringify(await shownGames(still)) !== JSON.stringify(all)) {
    fail('without scripts, not every game shows');
  }
  if (await still.locator('input[type="search"]').isVisible()) {
    fail('without scripts, the search box shows');
  }
  await context.close();
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const folder = path.dirname(path.resolve(args.index));
  const gameFiles = args.games.split(',');
  const caveFiles = gameFiles.map((g) => fileNames(path.join(folder, g)));
  const games = caveFiles.map((f) => f.game);
  const withoutPictures = new Set((args['without-pictures'] || '').split(',').filter((g) => g));
  const folders = gameFiles.map((g) => (path.dirname(g) === '.' ? '.' : path.dirname(g)));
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

    // The folders' headings, each before the first card of its folder.
    const headings = await page.evaluate(() =>
      [...document.querySelectorAll('main h2')].map((h) => ({
        text: h.textContent,
        next: h.nextElementSibling ? (h.nextElementSibling.querySelector('h3') || {}).textContent : null,
      })));
    const expectedHeadings = [];
    folders.forEach((f, i) => {
      if (i === 0 || folders[i - 1] !== f) expectedHeadings.push({ text: f, next: games[i] });
    });
    if (JSON.stringify(headings) !== JSON.stringify(expectedHeadings)) {
      fail(`folder headings ${JSON.stringify(headings)}, not ${JSON.stringify(expectedHeadings)}`);
    }

    const cards = page.locator('article.card');
    const count = await cards.count();
    if (count !== games.length) fail(`${count} game cards for ${games.length} games`);
    for (let i = 0; i < Math.min(count, games.length); ++i) {
      const card = cards.nth(i);
      await card.scrollIntoViewIfNeeded();
      const label = `card ${i + 1} (${games[i]})`;
      const img = card.locator('.picture img').first();
      if (withoutPictures.has(gameFiles[i])) {
        const shown = await card.evaluate((el) => ({
          pictures: el.querySelectorAll('img').length,
          height: el.querySelector('.picture') ? el.querySelector('.picture').offsetHeight : 0,
        }));
        if (shown.pictures !== 0 || shown.height !== 0) {
          fail(`${label}: a game without pictures shows ${shown.pictures} pictures, ` +
               `${shown.height} pixels high`);
        }
      } else await img.evaluate((el) =>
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
        const link = el.querySelector('h3 a');
        const caves = el.querySelector('.caves .names');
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
          caves: caves ? caves.textContent : null,
        };
      });
      if (info.name !== games[i]) fail(`${label}: named "${info.name}"`);
      const caveNames = caveFiles[i].names.map((n, c) => n || `Cave ${c + 1}`).join(', ');
      if (info.caves !== caveNames) fail(`${label}: caves "${info.caves}", not "${caveNames}"`);
      const picture = linkedFile(folder, info.src);
      if (withoutPictures.has(gameFiles[i])) {
        // checked above
      } else if (!info.alt) {
        fail(`${label}: its picture has no alt text`);
      } else if (picture === null || !fs.existsSync(picture)) {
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
        const back = await gamePage.evaluate(() => ({
          heading: (document.querySelector('h1') || {}).textContent || '',
          links: [...document.querySelectorAll('nav a[href]')].map((a) => a.href),
        }));
        if (back.heading !== games[i]) fail(`${label}: its page is headed "${back.heading}"`);
        // The way back: a link of the page that leads to the index.
        if (!back.links.includes(page.url())) {
          fail(`${label}: its page links back to ${JSON.stringify(back.links)}, not the index`);
        }
        if (i === 0) await checkAccessible(gamePage, `the page of ${games[i]}`, fail);
        await gamePage.close();
      }
    }

    const injected = await page.evaluate(() => window.cavalithInjected);
    if (injected !== undefined) fail(`a text of a cave file ran as script (${injected})`);
    if (doc.scripts !== 1) fail(`the index holds ${doc.scripts} script elements, not its one`);

    await checkSearch(page, caveFiles, fail);

    // A phone-sized window: nothing wider than the window.
    await page.setViewportSize({ width: 390, height: 844 });
    const overflow = await page.evaluate(
      () => document.documentElement.scrollWidth - document.documentElement.clientWidth,
    );
    if (overflow > 0) fail(`the index is ${overflow}px wider than a 390px window`);
    // A wide one: the cards of a row fill the width of the grid, with no column left empty.
    await page.setViewportSize({ width: 1400, height: 900 });
    const row = await page.evaluate(() => {
      const grid = document.querySelector('main').getBoundingClientRect();
      const style = getComputedStyle(document.querySelector('main'));
      const inner = grid.right - parseFloat(style.paddingRight);
      const cards = [...document.querySelectorAll('article.card')].map((c) => c.getBoundingClientRect());
      const first = cards.length ? cards[0].top : 0;
      const firstRow = cards.filter((c) => Math.abs(c.top - first) < 1);
      return { columns: style.gridTemplateColumns.split(' ').length, cards: firstRow.length,
               gap: inner - Math.max(...firstRow.map((c) => c.right)) };
    });
    if (row.columns < 3) fail(`${row.columns} columns at 1400 pixels`);
    if (row.cards >= row.columns && row.gap > 1) {
      fail(`a full row of cards ends ${row.gap}px before the grid's edge at 1400 pixels`);
    }

    await checkColourSchemes(page, fail);
    await checkAccessible(page, 'the index', fail);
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
