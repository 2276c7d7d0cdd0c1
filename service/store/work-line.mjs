// A line for work that must not run more than a few pieces at once. Each piece waits for its turn
// in the order it came, runs, and passes the turn on when it ends. An impatient piece waits no
// longer than the line's patience: when its turn has not come by then, or the line already holds
// as many waiting pieces as it may, it is told so (after that same time, so a client that asks
// again at once cannot spin on the answer) and the caller refuses it.

export class WorkLine {
  #active = 0;
  #waiting = [];

  /** @param {{ running: number, waiting: number, patienceMs: number }} limits */
  constructor({ running, waiting, patienceMs }) {
    this.running = running;
    this.waitingPlaces = waiting;
    this.patienceMs = patienceMs;
  }

  /**
   * Waits for a turn: answers it once it comes, or null when an impatient piece gave up. A turn
   * must be used (`run`) or given up (`drop`); giving up a used turn does nothing.
   */
  turn({ patient = false } = {}) {
    if (this.#active < this.running) {
      this.#active += 1;
      return Promise.resolve(this.#started());
    }
    if (!patient && this.#waiting.length >= this.waitingPlaces) return later(this.patienceMs, null);
    return new Promise((resolve) => {
      const place = {
        start: () => {
          clearTimeout(place.timer);
          resolve(this.#started());
        },
      };
      if (!patient) {
        place.timer = setTimeout(() => {
          this.#waiting.splice(this.#waiting.indexOf(place), 1);
          resolve(null);
        }, this.patienceMs);
      }
      this.#waiting.push(place);
    });
  }

  #started() {
    let ended = false;
    const end = () => {
      if (ended) return;
      ended = true;
      const next = this.#waiting.shift();
      if (next) next.start();
      else this.#active -= 1;
    };
    return {
      run: async (work) => {
        if (ended) throw new Error('this turn has ended');
        try {
          return await work();
        } finally {
          end();
        }
      },
      drop: end,
    };
  }
}

// The timers stay referenced: someone awaits each answer, and a process that ended before the
// answer came would leave them waiting for ever. A wait lasts no longer than the line's patience.
function later(ms, value) {
  return new Promise((resolve) => setTimeout(() => resolve(value), ms));
}
