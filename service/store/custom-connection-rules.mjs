// The service's own check of a custom model connection, before anything is stored. The page
// sends the form as typed; this is the check that counts.
const CONTROL = /[\u0000-\u001f\u007f]/;
const SUBSTITUTION = /\{(env|file):/i;
const CONNECTION_ID = /^[a-z][a-z0-9-]{0,59}$/;
export const ACCOUNT_PREFIX = 'tarnwey-account-';

function configurationText(value, limit) {
  if (typeof value !== 'string') return undefined;
  const text = value.trim();
  if (text.length < 1 || text.length > limit || CONTROL.test(text) || SUBSTITUTION.test(text)) return undefined;
  return text;
}

function baseAddress(value) {
  const text = configurationText(value, 1000);
  if (text === undefined || /[?#]/.test(text)) return undefined;
  let url;
  try {
    url = new URL(text);
  } catch {
    return undefined;
  }
  if (!['http:', 'https:'].includes(url.protocol) || url.hostname === '' || url.username !== '' || url.password !== '') return undefined;
  return text.replace(/\/+$/, '');
}

function integerIn(value, fallback, low, high) {
  if (value === undefined) return fallback;
  return Number.isSafeInteger(value) && value >= low && value <= high ? value : undefined;
}

/** The normalised connection, or undefined when any rule fails. */
export function checkCustomConnection(input) {
  if (input === null || typeof input !== 'object' || Array.isArray(input)) return undefined;
  const { id } = input;
  if (typeof id !== 'string' || !CONNECTION_ID.test(id) || ['constructor', 'prototype'].includes(id) || id.startsWith(ACCOUNT_PREFIX)) return undefined;
  const name = configurationText(input.name, 80);
  const baseURL = baseAddress(input.baseURL);
  const protocol = ['chat', 'responses'].includes(input.protocol) ? input.protocol : undefined;
  if (name === undefined || baseURL === undefined || protocol === undefined) return undefined;
  if (!Array.isArray(input.models) || input.models.length < 1 || input.models.length > 50) return undefined;
  const models = [];
  for (const model of input.models) {
    const modelID = configurationText(model?.id, 120);
    const modelName = configurationText(model?.name, 120);
    if (modelID === undefined || modelName === undefined || /\s/.test(modelID)) return undefined;
    if (['__proto__', 'constructor', 'prototype'].includes(modelID) || models.some((seen) => seen.id === modelID)) return undefined;
    models.push({ id: modelID, name: modelName });
  }
  const context = integerIn(input.context, 32_768, 2_048, 2_000_000);
  const output = integerIn(input.output, 4_096, 256, 200_000);
  const keyless = input.keyless === undefined ? false : input.keyless;
  if (context === undefined || output === undefined || typeof keyless !== 'boolean' || output >= context) return undefined;
  return { id, name, baseURL, protocol, models, context, output, keyless };
}
