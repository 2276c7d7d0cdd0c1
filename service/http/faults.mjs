// Faults a test scenario injects into "/api" requests.

export class FaultTable {
  constructor(faults) {
    this.faults = (Array.isArray(faults) ? faults : [])
      .filter((fault) => fault && typeof fault.path === 'string' && Number.isInteger(fault.status))
      .map((fault) => ({ ...fault, method: String(fault.method ?? 'GET').toUpperCase(), left: fault.times ?? Infinity }));
  }

  /** Adds a fault at run time (test control). */
  add(fault) {
    this.faults.push({ ...fault, method: String(fault.method ?? 'GET').toUpperCase(), left: fault.times ?? Infinity });
  }

  /** The fault that answers this request, counted as used; undefined when none applies. */
  take(method, path) {
    const fault = this.faults.find((candidate) =>
      candidate.left > 0 && candidate.method === method && candidate.path === path);
    if (!fault) return undefined;
    fault.left -= 1;
    return fault;
  }
}
