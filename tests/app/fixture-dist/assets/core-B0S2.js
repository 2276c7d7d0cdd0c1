export const bridge = globalThis.__bridge ?? null;
