// Every awaited call has a limit: a call that never answers must not hold the page.

export class TimeLimitError extends Error {
  constructor(message = 'time limit passed') {
    super(message);
    this.name = 'TimeLimitError';
  }
}

/** Boot steps (theme, language) fall back to the boot theme and Chinese after this long. */
export const BOOT_STEP_LIMIT_MS = 3_000;

/** Settles like `work`, or rejects with `TimeLimitError` once `milliseconds` have passed. */
export function withTimeLimit<T>(work: Promise<T>, milliseconds: number, message?: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new TimeLimitError(message)), milliseconds);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (failure: unknown) => {
        clearTimeout(timer);
        reject(failure);
      },
    );
  });
}
