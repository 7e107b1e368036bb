// Drives `zorvik --mcp` with the official MCP client over real pipes: lists the tools, calls each
// of them with the agents setting off (refused) and on (create, update, preview, import, rename,
// move, list, delete), and checks library.json on disk after every change.
//
// Usage: node e2e.mjs /path/to/zorvik
// Runs inside the caller's private HOME and XDG folders; the environment is passed through.

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const executable = process.argv[2];
if (!executable) {
    console.error('usage: node e2e.mjs /path/to/zorvik');
    process.exit(2);
}
for (const variable of ['HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME']) {
    if (!process.env[variable] || !process.env[variable].includes('zorv-test-')) {
        console.error(`refusing to run outside a private test folder: ${variable}=${process.env[variable]}`);
        process.exit(2);
    }
}

const settingsFile = path.join(process.env.XDG_CONFIG_HOME, 'Zorv', 'Zorvik.conf');
const backgrounds = path.join(process.env.XDG_DATA_HOME, 'Zorv', 'Backgrounds');
const libraryFile = path.join(backgrounds, 'library.json');
const refusal =
    "Zorvik isn't letting agents change backgrounds. Turn on Preferences \u25B8 Agents \u25B8 Allow agents to " +
    'manage backgrounds, then try again.';

let passed = 0;
let failed = 0;
async function check(name, body) {
    try {
        await body();
        passed += 1;
        console.log(`ok   ${name}`);
    } catch (error) {
        failed += 1;
        console.log(`FAIL ${name}\n     ${String(error && error.stack || error).split('\n').join('\n     ')}`);
    }
}

function setAgentsAllowed(allowed) {
    fs.mkdirSync(path.dirname(settingsFile), { recursive: true });
    fs.writeFileSync(settingsFile, `[General]\nagentsManageBackgrounds=${allowed}\n`);
}

function library() {
    return JSON.parse(fs.readFileSync(libraryFile, 'utf8'));
}

function libraryText() {
    return fs.existsSync(libraryFile) ? fs.readFileSync(libraryFile, 'utf8') : null;
}

// The entries as the file stores them: [{id, name, kind, file?}].
function entries() {
    return library().backgrounds.map((b) => {
        const content = b.content;
        if (content.image) return { id: b.id, name: b.name, kind: 'image', file: content.image.file };
        return { id: b.id, name: b.name, kind: 'gradient', gradient: content.gradient._0 };
    });
}

function pngSize(base64) {
    const bytes = Buffer.from(base64, 'base64');
    assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'PNG signature');
    assert.equal(bytes.subarray(12, 16).toString('latin1'), 'IHDR');
    return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

function textOf(result) {
    assert.equal(result.content[0].type, 'text');
    return result.content[0].text;
}

function imageOf(result) {
    const image = result.content.find((item) => item.type === 'image');
    assert.ok(image, 'the result carries an image');
    assert.equal(image.mimeType, 'image/png');
    return pngSize(image.data);
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
function crc32(buffer) {
    let c = 0xffffffff;
    for (const byte of buffer) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
}
// An opaque RGB PNG with a left-to-right red-to-blue ramp.
function makePNG(width, height) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    const rows = [];
    for (let y = 0; y < height; y += 1) {
        const row = Buffer.alloc(1 + width * 3);
        for (let x = 0; x < width; x += 1) {
            const t = width > 1 ? x / (width - 1) : 0;
            row[1 + x * 3] = Math.round(255 * (1 - t));
            row[3 + x * 3] = Math.round(255 * t);
        }
        rows.push(row);
    }
    return Buffer.concat([
        Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
        chunk('IHDR', header),
        chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
        chunk('IEND', Buffer.alloc(0)),
    ]);
}

const transport = new StdioClientTransport({
    command: executable,
    args: ['--mcp'],
    env: { ...process.env },
    stderr: 'inherit',
});
const client = new Client({ name: 'zorvik-e2e', version: '1.0.0' });

const toolNames = [
    'list_backgrounds', 'list_builtin_gradients', 'create_gradient', 'update_gradient', 'render_preview',
    'import_image', 'rename_background', 'move_background', 'delete_background',
];

await check('connects and reads the server info', async () => {
    await client.connect(transport);
    const info = client.getServerVersion();
    assert.equal(info.name, 'zorvik');
    assert.equal(info.title, 'Zorvik backgrounds');
    assert.ok(client.getServerCapabilities().tools);
    assert.match(client.getInstructions(), /^Zorvik is a Linux screenshot and recording app\./);
});

await check('lists the nine tools in order', async () => {
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((t) => t.name), toolNames);
    const remove = tools.find((t) => t.name === 'delete_background');
    assert.equal(remove.annotations.destructiveHint, true);
    assert.deepEqual(remove.inputSchema.required, ['id']);
});

await check('answers ping', async () => {
    assert.deepEqual(await client.ping(), {});
});

const sampleArguments = {
    list_backgrounds: {},
    list_builtin_gradients: {},
    create_gradient: { name: 'Refused', type: 'linear', colors: ['#000', '#fff'] },
    update_gradient: { id: 'X', angle: 10 },
    render_preview: { type: 'linear', colors: ['#000', '#fff'] },
    import_image: { path: '/nonexistent.png' },
    rename_background: { id: 'X', name: 'Y' },
    move_background: { id: 'X', position: 0 },
    delete_background: { id: 'X' },
};

for (const setting of [null, false]) {
    await check(`refuses every tool while the setting is ${setting === null ? 'never written' : 'off'}`, async () => {
        if (setting === null) fs.rmSync(settingsFile, { force: true });
        else setAgentsAllowed(false);
        for (const name of toolNames) {
            const result = await client.callTool({ name, arguments: sampleArguments[name] });
            assert.equal(result.isError, true, name);
            assert.deepEqual(result.content, [{ type: 'text', text: refusal }], name);
        }
        assert.equal(libraryText(), null, 'no library was written');
    });
}

setAgentsAllowed(true);
let sunsetID;
let skyID;
let skyFile;

await check('list_backgrounds on an empty library', async () => {
    const result = await client.callTool({ name: 'list_backgrounds', arguments: {} });
    assert.equal(result.isError, false);
    assert.equal(textOf(result),
        'There are no custom backgrounds yet. Make one with create_gradient or import_image.');
});

await check('list_builtin_gradients returns the 23 built-in gradients', async () => {
    const result = await client.callTool({ name: 'list_builtin_gradients', arguments: {} });
    const list = JSON.parse(textOf(result));
    assert.equal(list.length, 23);
    assert.equal(list[0].name, 'Dusk');
    assert.equal(list[0].gradient.type, 'linear');
});

await check('create_gradient saves the gradient and returns a 960x600 preview', async () => {
    const result = await client.callTool({
        name: 'create_gradient',
        arguments: { name: '  Brand sunset  ', type: 'linear', colors: ['#FF6B6B', '#4D96FF'], angle: 90 },
    });
    assert.equal(result.isError, false, textOf(result));
    assert.deepEqual(imageOf(result), { width: 960, height: 600 });
    const saved = entries();
    assert.equal(saved.length, 1);
    assert.equal(saved[0].name, 'Brand sunset');
    assert.equal(saved[0].kind, 'gradient');
    assert.equal(saved[0].gradient.angle, 90);
    sunsetID = saved[0].id;
    assert.match(sunsetID, /^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$/);
    assert.ok(textOf(result).startsWith(`Added \u201CBrand sunset\u201D (id ${sunsetID}).`));
    const description = JSON.parse(textOf(result).split('\n').slice(1).join('\n'));
    assert.equal(description.position, 0);
    assert.deepEqual(description.gradient.stops.map((s) => s.color), ['#FF6B6B', '#4D96FF']);
});

await check('create_gradient with a bad colour is refused and saves nothing', async () => {
    const before = libraryText();
    const result = await client.callTool({
        name: 'create_gradient', arguments: { name: 'Bad', type: 'linear', colors: ['#12345', '#000'] },
    });
    assert.equal(result.isError, true);
    assert.equal(textOf(result), 'colors[0] must be a hex color like "#FF6B6B"');
    assert.equal(libraryText(), before);
});

await check('update_gradient changes only the given fields', async () => {
    const result = await client.callTool({ name: 'update_gradient', arguments: { id: sunsetID, angle: -90 } });
    assert.equal(result.isError, false, textOf(result));
    assert.deepEqual(imageOf(result), { width: 960, height: 600 });
    const [entry] = entries();
    assert.equal(entry.gradient.angle, 270);
    assert.equal(entry.gradient.stops.length, 2);
    assert.equal(entry.name, 'Brand sunset');
    assert.ok(textOf(result).startsWith('Updated \u201CBrand sunset\u201D. Anything using it redraws.\n'));
});

await check('render_preview draws the asked size and saves nothing', async () => {
    const before = libraryText();
    const result = await client.callTool({
        name: 'render_preview',
        arguments: { type: 'mesh', mesh: { size: 2, colors: Array(9).fill('#336699') }, width: 10, height: 5000 },
    });
    assert.equal(result.isError, false, textOf(result));
    assert.equal(textOf(result), 'Preview, 64\u00D72048 px.');
    assert.deepEqual(imageOf(result), { width: 64, height: 2048 });
    const stored = await client.callTool({ name: 'render_preview', arguments: { id: sunsetID, width: 300.9 } });
    assert.deepEqual(imageOf(stored), { width: 300, height: 600 });
    assert.equal(libraryText(), before);
});

await check('import_image copies a PNG from the home folder into the backgrounds', async () => {
    fs.writeFileSync(path.join(os.homedir(), 'sky.png'), makePNG(40, 30));
    const result = await client.callTool({ name: 'import_image', arguments: { path: '~/sky.png', name: ' Sky ' } });
    assert.equal(result.isError, false, textOf(result));
    assert.deepEqual(imageOf(result), { width: 960, height: 600 });
    const saved = entries();
    assert.equal(saved.length, 2);
    assert.equal(saved[1].kind, 'image');
    assert.equal(saved[1].name, 'Sky');
    skyID = saved[1].id;
    skyFile = saved[1].file;
    assert.equal(skyFile, `${skyID}.png`);
    assert.equal(textOf(result), `Imported \u201CSky\u201D (id ${skyID}).`);
    assert.deepEqual(fs.readFileSync(path.join(backgrounds, skyFile)),
        fs.readFileSync(path.join(os.homedir(), 'sky.png')));
});

await check('import_image refuses a file that is not an image', async () => {
    const before = libraryText();
    fs.writeFileSync(path.join(os.homedir(), 'notes.txt'), 'hello');
    const result = await client.callTool({ name: 'import_image', arguments: { path: '~/notes.txt' } });
    assert.equal(result.isError, true);
    assert.equal(textOf(result), "notes.txt isn't an image file. Use PNG, JPEG, HEIC, TIFF or SVG.");
    assert.equal(libraryText(), before);
});

await check('rename_background renames by id', async () => {
    const result = await client.callTool({ name: 'rename_background', arguments: { id: skyID, name: 'Evening sky' } });
    assert.equal(result.isError, false, textOf(result));
    assert.equal(textOf(result), 'Renamed \u201CSky\u201D to \u201CEvening sky\u201D.');
    assert.deepEqual(entries().map((e) => e.name), ['Brand sunset', 'Evening sky']);
});

await check('move_background moves to the front', async () => {
    const result = await client.callTool({ name: 'move_background', arguments: { id: 'Evening sky', position: -3 } });
    assert.equal(result.isError, false, textOf(result));
    assert.equal(textOf(result), 'Moved \u201CEvening sky\u201D. Order now: Evening sky, Brand sunset');
    assert.deepEqual(entries().map((e) => e.id), [skyID, sunsetID]);
});

await check('list_backgrounds describes both in order', async () => {
    const result = await client.callTool({ name: 'list_backgrounds', arguments: {} });
    const list = JSON.parse(textOf(result));
    assert.deepEqual(list.map((b) => [b.position, b.id, b.kind]), [[0, skyID, 'image'], [1, sunsetID, 'gradient']]);
    assert.equal(list[0].file, skyFile);
    assert.equal(list[1].gradient.angle, 270);
});

await check('delete_background removes an image and its file', async () => {
    const result = await client.callTool({ name: 'delete_background', arguments: { id: skyID } });
    assert.equal(result.isError, false, textOf(result));
    assert.equal(textOf(result),
        'Deleted \u201CEvening sky\u201D. Captures and recordings that used it switch to the default gradient.');
    assert.deepEqual(entries().map((e) => e.id), [sunsetID]);
    assert.equal(fs.existsSync(path.join(backgrounds, skyFile)), false);
});

await check('delete_background removes a gradient', async () => {
    const result = await client.callTool({ name: 'delete_background', arguments: { id: sunsetID } });
    assert.equal(result.isError, false, textOf(result));
    assert.deepEqual(entries(), []);
});

await check('an unknown id is reported', async () => {
    const result = await client.callTool({ name: 'delete_background', arguments: { id: 'nope' } });
    assert.equal(result.isError, true);
    assert.equal(textOf(result), 'No custom background with id nope. Use list_backgrounds to see the ids.');
});

await client.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
