// Lookups in tables keyed by text the service sends: a key such as "constructor" or "__proto__" must
// not find something the table inherited.

export function hasOwnKey(table: object, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(table, key);
}

export function ownValue<T>(table: Readonly<Record<string, T>>, key: string): T | undefined {
  return hasOwnKey(table, key) ? table[key] : undefined;
}
