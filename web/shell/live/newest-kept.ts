// The few most recent entries of a map, for a side that must remember what it last handled without
// growing with everything it ever saw: the entry set last is kept, the one set longest ago goes.

/** Sets `key` in `map` as its newest entry; past `limit` entries the oldest is let go. */
export function keepNewest<K, V>(map: Map<K, V>, key: K, value: V, limit: number): void {
  map.delete(key);
  map.set(key, value);
  if (map.size > limit) map.delete(map.keys().next().value!);
}
