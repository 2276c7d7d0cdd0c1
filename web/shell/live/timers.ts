// The timers the live pieces run on: the page's clock without its wall time; tests pass their own.
import { browserClock, type Clock } from '../clock';

export type Timers = Omit<Clock, 'now'>;

export const browserTimers: Timers = browserClock;
