// For the tests of a file or a describe block that run outside act, as in the page: React then
// schedules its work on the browser's own timing, and a test sees what each task draws.
import { afterEach, beforeEach } from 'vitest';

export function outsideAct(): void {
  const actEnvironment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
  beforeEach(() => {
    actEnvironment.IS_REACT_ACT_ENVIRONMENT = false;
  });
  afterEach(() => {
    actEnvironment.IS_REACT_ACT_ENVIRONMENT = true;
  });
}
