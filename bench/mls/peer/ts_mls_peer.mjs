// The independent peer of bench_mls: ts-mls doing the same steps on the same cipher suite
// (X25519, AES-128-GCM, SHA-256, Ed25519). It reads one request a line from stdin,
//   add N | join N | create N
// runs one sample of that step at N members and answers "ok SECONDS" (or "error TEXT"), so the
// bench can take its samples and ours in turn. Inputs are made untimed, groups kept per size.
// Each timed step starts from bytes, as ours does: key packages and Welcomes are decoded inside.
import readline from "node:readline";
import {
  createCommit,
  createGroup,
  decodeMlsMessage,
  defaultCapabilities,
  defaultLifetime,
  emptyPskIndex,
  encodeMlsMessage,
  generateKeyPackage,
  getCiphersuiteFromName,
  getCiphersuiteImpl,
  joinGroup,
} from "ts-mls";

const impl = await getCiphersuiteImpl(getCiphersuiteFromName("MLS_128_DHKEMX25519_AES128GCM_SHA256_Ed25519"));
let counter = 0;

async function member() {
  const identity = new TextEncoder().encode(`member ${counter++}`);
  const kp = await generateKeyPackage({ credentialType: "basic", identity }, defaultCapabilities(), defaultLifetime, [], impl);
  const bytes = encodeMlsMessage({ keyPackage: kp.publicPackage, wireformat: "mls_key_package", version: "mls10" });
  return { ...kp, bytes };
}

function decodeKeyPackage(bytes) {
  const m = decodeMlsMessage(bytes, 0)[0];
  if (m.wireformat !== "mls_key_package") throw new Error("not a key package");
  return m.keyPackage;
}

const addProposal = (bytes) => ({ proposalType: "add", add: { keyPackage: decodeKeyPackage(bytes) } });

// Distinct members, shared by every group made here.
const pool = [];
async function members(n) {
  while (pool.length < n) pool.push(await member());
  return pool.slice(0, n);
}

async function newOwner() {
  const owner = await member();
  return createGroup(new TextEncoder().encode(`group ${counter++}`), owner.publicPackage, owner.privatePackage, [], impl);
}

// A group of `size` members as its creator sees it, made by one commit.
const groups = new Map();
async function group(size) {
  if (groups.has(size)) return groups.get(size);
  let state = await newOwner();
  if (size > 1) {
    const adds = (await members(size - 1)).map((m) => addProposal(m.bytes));
    state = (await createCommit({ state, cipherSuite: impl }, { extraProposals: adds })).newState;
  }
  groups.set(size, state);
  return state;
}

const seconds = (t0) => Number(process.hrtime.bigint() - t0) / 1e9;

const steps = {
  // One member added by a commit with its Welcome, the key package decoded and checked.
  async add(n) {
    const state = await group(n);
    const joiner = await member();
    const t0 = process.hrtime.bigint();
    const out = await createCommit(
      { state, cipherSuite: impl },
      { extraProposals: [addProposal(joiner.bytes)], ratchetTreeExtension: true },
    );
    encodeMlsMessage({ welcome: out.welcome, wireformat: "mls_welcome", version: "mls10" });
    return seconds(t0);
  },
  // A newcomer joining a group of n-1 from the Welcome's bytes, the tree carried inside it.
  async join(n) {
    const state = await group(n - 1);
    const joiner = await member();
    const out = await createCommit(
      { state, cipherSuite: impl },
      { extraProposals: [addProposal(joiner.bytes)], ratchetTreeExtension: true },
    );
    const welcome = encodeMlsMessage({ welcome: out.welcome, wireformat: "mls_welcome", version: "mls10" });
    const t0 = process.hrtime.bigint();
    const m = decodeMlsMessage(welcome, 0)[0];
    await joinGroup(m.welcome, joiner.publicPackage, joiner.privatePackage, emptyPskIndex, impl);
    return seconds(t0);
  },
  // One commit adding n-1 members to a group of one.
  async create(n) {
    const all = (await members(n - 1)).map((m) => m.bytes);
    const state = await newOwner();
    const t0 = process.hrtime.bigint();
    const adds = all.map(addProposal);
    const out = await createCommit({ state, cipherSuite: impl }, { extraProposals: adds, ratchetTreeExtension: true });
    encodeMlsMessage({ welcome: out.welcome, wireformat: "mls_welcome", version: "mls10" });
    return seconds(t0);
  },
};

const lines = readline.createInterface({ input: process.stdin });
for await (const line of lines) {
  const [step, count] = line.trim().split(/\s+/);
  const n = Number(count);
  try {
    if (!Object.hasOwn(steps, step) || !Number.isInteger(n) || n < 2) throw new Error(`bad request: ${line}`);
    process.stdout.write(`ok ${(await steps[step](n)).toFixed(6)}\n`);
  } catch (e) {
    process.stdout.write(`error ${String(e?.message ?? e).replace(/\s+/g, " ")}\n`);
  }
}
