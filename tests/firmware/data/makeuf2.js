// Makes rp2040-3blocks.uf2 with the "uf2" npm package (an encoder independent of ours):
//   npm install uf2@2.0.0 && node makeuf2.js
// Three blocks of 256 bytes for flash from 0x10000000, family RP2040, flag familyIDPresent.
const fs = require('fs');
const { encodeBlock, UF2Flags, familyID } = require('uf2');

const total = 3;
const out = new Uint8Array(512 * total);
for (let n = 0; n < total; ++n) {
  const payload = new Uint8Array(256);
  for (let i = 0; i < payload.length; ++i)
    payload[i] = (n * 31 + i) & 0xff;
  encodeBlock({
    flags: UF2Flags.familyIDPresent,
    flashAddress: 0x10000000 + n * 256,
    payload,
    blockNumber: n,
    totalBlocks: total,
    boardFamily: familyID('Raspberry Pi RP2040'),
  }, out, n * 512);
}
fs.writeFileSync('rp2040-3blocks.uf2', out);
