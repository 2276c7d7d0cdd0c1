// The page's one instance of a markdown service (the parser, the drawing queue), made on first use;
// tests put another in its place.
export interface PageInstance<T> {
  get(): T;
  replace(instance: T): void;
}

export function pageInstance<T>(create: () => T): PageInstance<T> {
  let instance: T | null = null;
  return {
    get: () => (instance ??= create()),
    replace: (next) => {
      instance = next;
    },
  };
}
