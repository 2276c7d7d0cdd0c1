// Checks of request bodies: a write with a malformed field is refused as a whole.
import { isRequestID } from '../store/idempotency.mjs';
import { HttpError } from './respond.mjs';
import { texts } from './texts.mjs';

export function invalid() {
  return new HttpError(400, texts.invalidBody);
}

export function objectBody(body) {
  if (body === null || typeof body !== 'object' || Array.isArray(body)) throw invalid();
  return body;
}

export function text(value, { max = 100_000, allowBlank = false } = {}) {
  if (typeof value !== 'string' || value.length > max || (!allowBlank && value.trim() === '')) throw invalid();
  return value;
}

export function optionalText(value, options) {
  return value === undefined ? undefined : text(value, { allowBlank: true, ...options });
}

export function textOrNull(value, { max = 200 } = {}) {
  if (value === null || value === undefined) return null;
  return text(value, { max });
}

export function requestID(value) {
  if (!isRequestID(value)) throw invalid();
  return value.toLowerCase();
}

export function confirmed(body) {
  if (body.confirmed !== true) throw invalid();
}

export function idList(value) {
  if (value === undefined) return [];
  if (!Array.isArray(value) || value.length > 20 || value.some((id) => typeof id !== 'string' || id.length > 200)) throw invalid();
  return value;
}

export function integer(value) {
  if (!Number.isSafeInteger(value)) throw invalid();
  return value;
}

/** The reasoning option: absent keeps the previous choice, null means the model's default. */
export function reasoningOption(body) {
  if (!('reasoningEffort' in body)) return {};
  return { reasoningEffort: textOrNull(body.reasoningEffort, { max: 40 }) };
}
