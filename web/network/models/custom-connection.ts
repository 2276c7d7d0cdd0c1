// The rules a custom connection must meet before the service stores it, and the text form in
// which its models are edited.
import { z } from '../../shell/schema';

import type { CustomConnection, ModelChoice } from './model-records';

export const CONNECTION_NAME_LIMIT = 80;
export const BASE_URL_LIMIT = 1000;
export const MODEL_TEXT_LIMIT = 120;
export const MODEL_COUNT_LIMIT = 50;
export const DEFAULT_CONTEXT = 32_768;
export const DEFAULT_OUTPUT = 4_096;

const CONTROL = /[\u0000-\u001f\u007f]/;
// Placeholders the engine would expand from the environment or from files.
const SUBSTITUTION = /\{(env|file):/i;
const CONNECTION_ID = /^[a-z][a-z0-9-]{0,59}$/;
const RESERVED_IDS = new Set(['constructor', 'prototype']);
const RESERVED_MODEL_IDS = new Set(['__proto__', 'constructor', 'prototype']);
const ACCOUNT_NAMESPACE = 'tarnwey-account-';

function configurationText(limit: number) {
  return z
    .string()
    .trim()
    .min(1)
    .max(limit)
    .refine((text) => !CONTROL.test(text) && !SUBSTITUTION.test(text));
}

function isPlainBase(text: string): boolean {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return false;
  }
  return (
    (url.protocol === 'http:' || url.protocol === 'https:') &&
    url.hostname !== '' &&
    url.username === '' &&
    url.password === '' &&
    url.search === '' &&
    url.hash === '' &&
    // The parser drops an empty "?" or "#"; the text itself must not hold them either.
    !/[?#]/.test(text)
  );
}

const modelSchema = z.object({
  id: configurationText(MODEL_TEXT_LIMIT).refine((id) => !/\s/.test(id) && !RESERVED_MODEL_IDS.has(id)),
  name: configurationText(MODEL_TEXT_LIMIT),
});

export const customConnectionSchema = z
  .object({
    id: z
      .string()
      .regex(CONNECTION_ID)
      .refine((id) => !RESERVED_IDS.has(id) && !id.startsWith(ACCOUNT_NAMESPACE)),
    name: configurationText(CONNECTION_NAME_LIMIT),
    baseURL: configurationText(BASE_URL_LIMIT)
      .refine(isPlainBase)
      .transform((text) => text.replace(/\/+$/, '')),
    protocol: z.enum(['chat', 'responses']),
    models: z
      .array(modelSchema)
      .min(1)
      .max(MODEL_COUNT_LIMIT)
      .refine((models) => new Set(models.map((model) => model.id)).size === models.length),
    context: z.number().int().min(2_048).max(2_000_000).default(DEFAULT_CONTEXT),
    output: z.number().int().min(256).max(200_000).default(DEFAULT_OUTPUT),
    keyless: z.boolean().default(false),
  })
  .refine((connection) => connection.output < connection.context);

export function newConnection(): CustomConnection {
  return {
    id: `connection-${crypto.randomUUID().slice(0, 12)}`,
    name: '',
    baseURL: '',
    protocol: 'chat',
    models: [],
    context: DEFAULT_CONTEXT,
    output: DEFAULT_OUTPUT,
    keyless: false,
  };
}

export function emptyCustomProvider(): CustomConnection {
  return { ...newConnection(), id: '' };
}

export function cloneConnection(connection: CustomConnection): CustomConnection {
  return { ...connection, models: connection.models.map((model) => ({ ...model })) };
}

/** One model a line: the id alone when the name equals it, else "id | name". */
export function modelLines(models: readonly ModelChoice[]): string {
  return models.map((model) => (model.name === model.id ? model.id : `${model.id} | ${model.name}`)).join('\n');
}

/** The non-blank lines of a model text, trimmed. */
export function textLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '');
}
