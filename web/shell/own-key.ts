// Lookups in tables keyed by text the service sends: a key such as "constructor" or "__proto__" must
// not find something the table inherited.

export function hasOwnKey(table: object, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(table, key);
}

/** A parsed JSON record: an object that is not a list. */
export function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function ownValue<T>(table: Readonly<Record<string, T>>, key: string): T | undefined {
  return hasOwnKey(table, key) ? table[key] : undefined;
}

/**
 * Gives a record an own field, defined rather than assigned: a "__proto__" key of parsed JSON stays
 * an own field instead of replacing the record's prototype.
 */
export function setOwnValue(record: object, key: string, value: unknown): void {
  Object.defineProperty(record, key, { value, writable: true, enumerable: true, configurable: true });
}
