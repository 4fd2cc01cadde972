// The Cloud Storage for Firebase emulator of npm firebase-tools, its request handlers run
// under Node alone, for the storage contract test. Its command line is not used: it wants
// Java 21 for the storage emulator and fetches a rules runtime, neither of which is at
// hand. In place of the rules runtime stands the rule of the real project: a signed-in
// user may read below users/{his uid}/, nobody may write (only the admin credentials the
// emulator itself knows, used here to seed the objects).
//
//   node tools/storage-emulator.js --tools DIR --seed DIR [--project ID]
//
// --tools is the folder npm installed firebase-tools into; --seed holds the objects to
// store at the start as the devserver lays them out: <bucket>/<object name>, one file each.
// Listens on 127.0.0.1 only, on a free port, and prints "PORT <n>" once the objects are
// stored.
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) {
    if (fallback !== undefined) return fallback;
    console.error(`storage-emulator: ${name} is required`);
    process.exit(2);
  }
  return process.argv[at + 1];
}

const toolsDir = path.resolve(option("--tools"));
const seedDir = path.resolve(option("--seed"));
const projectId = option("--project", "demo-userexport");

const modules = path.join(toolsDir, "node_modules");
const lib = path.join(modules, "firebase-tools", "lib");
const express = require(path.join(modules, "express"));
const jwt = require(path.join(modules, "jsonwebtoken"));
const { createFirebaseEndpoints } = require(path.join(lib, "emulator/storage/apis/firebase"));
const { StorageLayer } = require(path.join(lib, "emulator/storage/files"));
const { Persistence } = require(path.join(lib, "emulator/storage/persistence"));
const { UploadService } = require(path.join(lib, "emulator/storage/upload"));
const { StorageCloudFunctions } = require(path.join(lib, "emulator/storage/cloudFunctions"));
const { jsonErrorHandler } = require(path.join(lib, "emulator/shared/express"));
const { EmulatorRegistry } = require(path.join(lib, "emulator/registry"));

// A token that the service cannot take ends the request before any rule is asked; the
// Firebase SDKs read the 401 as "unauthenticated". The emulator has no such check (it
// decodes any token unverified and never looks at its expiry), so it is made here, where
// the emulator hands the Authorization header to the rules. The error goes through the
// emulator's own error handler, which answers {"error": {"code": 401, "message": ...}}.
class Unauthenticated extends Error {
  constructor(message) {
    super(message);
    this.status = 401;
  }
}

// The claims of an ID token of this project that has not expired, as the authentication
// emulator issues them (unsigned JWTs, which the emulators decode without verifying).
function idTokenClaims(token) {
  const claims = jwt.decode(token, { json: true });
  if (!claims || typeof claims.user_id !== "string" || claims.user_id === "") {
    throw new Unauthenticated("Invalid ID token.");
  }
  if (claims.aud !== projectId) throw new Unauthenticated("ID token of another project.");
  if (typeof claims.exp !== "number" || claims.exp * 1000 <= Date.now()) {
    throw new Unauthenticated("Expired ID token.");
  }
  return claims;
}

const adminCredentials = ["Bearer owner", "Firebase owner"];
const readMethods = ["read", "get", "list"];

// In the place of getFirebaseRulesValidator (lib/emulator/storage/rules/utils.js): the
// same arguments, the same admin credentials; "path" is b/{bucket}/o/{object or prefix}.
const projectRules = {
  validate: async (rulePath, bucketId, method, variableOverrides, project, authorization) => {
    if (adminCredentials.includes(authorization ?? "")) return true;
    // As isPermitted takes it: whatever follows the first blank.
    const token = authorization ? authorization.split(" ")[1] : undefined;
    if (!token) return false;  // request.auth == null
    const claims = idTokenClaims(token);
    const owner = /^b\/[^/]+\/o\/users\/([^/]+)(\/|$)/.exec(rulePath);
    return readMethods.includes(method) && owner !== null && owner[1] === claims.user_id;
  },
};

const blobs = fs.mkdtempSync(path.join(os.tmpdir(), "storage-emulator-"));
const persistence = new Persistence(blobs);
const cloudFunctions = new StorageCloudFunctions(projectId);
const storageLayer = new StorageLayer(
  projectId,
  new Map(),
  new Map(),
  projectRules,
  { validate: (authorization) => adminCredentials.includes(authorization ?? "") },
  persistence,
  cloudFunctions,
);
const emulator = {
  storageLayer,
  uploadService: new UploadService(persistence),
  // Any ruleset: the endpoints refuse every request while none is loaded.
  rulesManager: { getRuleset: () => projectRules },
};

// As lib/emulator/storage/server.js mounts the Firebase endpoints.
const app = express();
app.use("/v0", createFirebaseEndpoints(emulator));
app.use(jsonErrorHandler("storage"));

function seedFiles(folder) {
  const files = [];
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) files.push(...seedFiles(full));
    else if (entry.isFile()) files.push(full);
  }
  return files;
}

function contentTypeOf(name) {
  const ext = path.extname(name).toLowerCase();
  return { ".jpg": "image/jpeg", ".jpeg": "image/jpeg", ".png": "image/png", ".webp": "image/webp" }[ext] ??
    "application/octet-stream";
}

// Each seed object goes in through the emulator's own upload route, as a client with the
// admin credentials uploads it, so that it carries what an uploaded object carries.
function upload(port, bucket, name, bytes) {
  return new Promise((resolve, reject) => {
    const request = http.request(
      {
        host: "127.0.0.1",
        port,
        method: "POST",
        path: `/v0/b/${encodeURIComponent(bucket)}/o?name=${encodeURIComponent(name)}`,
        headers: {
          Authorization: "Firebase owner",
          "Content-Type": contentTypeOf(name),
          "Content-Length": bytes.length,
        },
      },
      (response) => {
        response.resume();
        response.on("end", () =>
          response.statusCode === 200 ? resolve() : reject(new Error(`upload of ${name}: ${response.statusCode}`)),
        );
      },
    );
    request.on("error", reject);
    request.end(bytes);
  });
}

async function seed(port) {
  for (const bucket of fs.readdirSync(seedDir)) {
    const bucketDir = path.join(seedDir, bucket);
    if (!fs.statSync(bucketDir).isDirectory()) continue;
    for (const file of seedFiles(bucketDir)) {
      const name = path.relative(bucketDir, file).split(path.sep).join("/");
      await upload(port, bucket, name, fs.readFileSync(file));
    }
  }
}

const server = app.listen(0, "127.0.0.1", () => {
  const port = server.address().port;
  // Where the emulator's bucket metadata and upload addresses say it listens.
  EmulatorRegistry.set("storage", { getInfo: () => ({ name: "storage", host: "127.0.0.1", port }) });
  seed(port)
    .then(() => console.log(`PORT ${port}`))
    .catch((error) => {
      console.error(`storage-emulator: ${error.message}`);
      process.exit(1);
    });
});

function stop() {
  server.close();
  fs.rmSync(blobs, { recursive: true, force: true });
  process.exit(0);
}
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
