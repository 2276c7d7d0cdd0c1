// What the knowledge library is doing, as the node-activity report lists it: one entry per kind
// of operation, counting how many run at once and how often it happened.

export const KNOWLEDGE_ACTIONS = Object.freeze([
  'refresh', 'search', 'read', 'save', 'rules', 'organize', 'share', 'register', 'remove', 'withdraw',
]);

export class KnowledgeActivityLog {
  /** @param {() => number} now Unix milliseconds */
  constructor(now = Date.now) {
    this.now = now;
    this.entries = new Map();
  }

  begin(action) {
    const id = `knowledge-${action}`;
    const at = this.now();
    const entry = this.entries.get(id) ?? { id, action, status: 'running', updatedAt: at, completedAt: null, error: null, activeCount: 0, occurrences: 0 };
    entry.activeCount += 1;
    entry.status = 'running';
    entry.updatedAt = at;
    entry.completedAt = null;
    entry.error = null;
    this.entries.set(id, entry);
    let ended = false;
    return (error = null) => {
      if (ended) return;
      ended = true;
      const finished = this.now();
      entry.activeCount = Math.max(0, entry.activeCount - 1);
      entry.occurrences += 1;
      entry.updatedAt = finished;
      if (error) entry.error = error;
      if (entry.activeCount === 0) {
        entry.status = entry.error ? 'failed' : 'completed';
        entry.completedAt = finished;
      }
      if (!this.entries.has(id)) this.entries.set(id, entry);
    };
  }

  /** The `knowledge` list of the node-activity report. */
  list() {
    return [...this.entries.values()].map((entry) => ({ ...entry }));
  }

  /** Drops a finished entry; a running one stays. */
  dismiss(id) {
    const entry = this.entries.get(id);
    if (!entry || entry.status === 'running') return false;
    this.entries.delete(id);
    return true;
  }
}
