// What this Node is doing with models and with the knowledge library, as "/node-activity" reports
// it. Model rates come from the simulated engine's streamed replies; knowledge operations are
// reported by whoever runs them, through `track` (or `knowledgeStarted` / `knowledgeEnded`).
//
// Scenario ("nodeActivity"): { knowledge?: [KnowledgeActivity], limited?: boolean } seeds
// knowledge entries and marks every sample incomplete.
const INPUT_WINDOW_MS = 60_000;
const OUTPUT_WINDOW_MS = 3_000;
const FAILURE_WINDOW_MS = 60_000;
// Ended entries stay a while after the page stops showing them, so a dismissal still finds them.
const ENDED_KEEP_MS = 60_000;
const KNOWLEDGE_LIMIT = 64;

export const KNOWLEDGE_ACTIONS = Object.freeze(['refresh', 'search', 'read', 'save', 'rules', 'organize', 'share', 'register', 'remove', 'withdraw']);

const GENERATING = new Set(['running']);
const WAITING = new Set(['waiting_approval', 'waiting_input']);

function rate(samples, now, windowMs) {
  let total = 0;
  for (const sample of samples) if (now - sample.at < windowMs) total += sample.tokens;
  return Math.round((total / (windowMs / 1000)) * 10) / 10;
}

export class NodeActivity {
  /** @param {{ workspace: object, now: () => number }} app */
  constructor(app, scenario = {}) {
    this.app = app;
    this.limited = scenario.limited === true;
    this.output = [];
    this.input = [];
    this.failures = [];
    this.sequence = 0;
    this.knowledge = Array.isArray(scenario.knowledge) ? scenario.knowledge.map((entry) => ({ ...entry })) : [];
  }

  prune(now) {
    this.output = this.output.filter((sample) => now - sample.at < OUTPUT_WINDOW_MS);
    this.input = this.input.filter((sample) => now - sample.at < INPUT_WINDOW_MS);
    this.failures = this.failures.filter((at) => now - at < FAILURE_WINDOW_MS);
    this.knowledge = this.knowledge.filter((entry) => entry.status === 'running' || now - (entry.completedAt || entry.updatedAt) < ENDED_KEEP_MS);
  }

  /** A streamed piece of a reply (the engine counts about two characters a token). */
  streamed(taskID, characters) {
    this.output.push({ at: this.app.now(), tokens: Math.max(1, Math.ceil(characters / 2)), taskID });
  }

  inputConfirmed(characters) {
    this.input.push({ at: this.app.now(), tokens: Math.max(1, Math.ceil(characters / 2)) });
  }

  callFailed() {
    this.failures.push(this.app.now());
  }

  knowledgeStarted(action) {
    const now = this.app.now();
    const running = this.knowledge.find((entry) => entry.action === action && entry.status === 'running');
    if (running) {
      running.activeCount += 1;
      running.occurrences += 1;
      running.updatedAt = now;
      return running.id;
    }
    this.sequence += 1;
    const entry = { id: `knowledge-${action}-${this.sequence}`, action, status: 'running', updatedAt: now, completedAt: 0, error: '', activeCount: 1, occurrences: 1 };
    this.knowledge.push(entry);
    if (this.knowledge.length > KNOWLEDGE_LIMIT) this.knowledge.splice(0, this.knowledge.length - KNOWLEDGE_LIMIT);
    return entry.id;
  }

  /** outcome: { error?: "knowledge_..." code, partial?: boolean } */
  knowledgeEnded(id, outcome = {}) {
    const entry = this.knowledge.find((candidate) => candidate.id === id);
    if (!entry || entry.status !== 'running') return;
    const now = this.app.now();
    entry.activeCount = Math.max(0, entry.activeCount - 1);
    if (outcome.error) entry.error = outcome.error;
    entry.updatedAt = now;
    if (entry.activeCount > 0) return;
    entry.status = entry.error ? 'failed' : outcome.partial ? 'partial' : 'completed';
    entry.completedAt = now;
  }

  /** Runs a knowledge operation and reports it; the work's result or failure passes through. */
  async track(action, work) {
    const id = this.knowledgeStarted(action);
    try {
      const result = await work();
      this.knowledgeEnded(id);
      return result;
    } catch (error) {
      const code = typeof error?.body?.error === 'string' && error.body.error.startsWith('knowledge_') ? error.body.error : 'knowledge_failed';
      this.knowledgeEnded(id, { error: code });
      throw error;
    }
  }

  dismissKnowledge(id) {
    const index = this.knowledge.findIndex((entry) => entry.id === id && entry.status !== 'running');
    if (index === -1) return false;
    this.knowledge.splice(index, 1);
    return true;
  }

  snapshot() {
    const now = this.app.now();
    this.prune(now);
    const record = this.app.workspace.record;
    const tasks = record.tasks.filter((task) => GENERATING.has(task.state) || WAITING.has(task.state));
    const counts = (list) => {
      const generating = list.filter((task) => GENERATING.has(task.state)).length;
      const waiting = list.filter((task) => WAITING.has(task.state)).length;
      return { active: generating + waiting, generating, tools: 0, waiting, failed: this.failures.length };
    };
    const byModel = new Map();
    for (const task of tasks) {
      const model = task.model ?? record.defaultModel ?? '';
      byModel.set(model, [...(byModel.get(model) ?? []), task]);
    }
    const models = record.engine.models ?? [];
    const connections = [...byModel].map(([id, list]) => {
      const ids = new Set(list.map((task) => task.id));
      const samples = this.output.filter((sample) => ids.has(sample.taskID));
      return {
        id,
        name: models.find((model) => model.id === id)?.name ?? id,
        providerName: id.split('/')[0] ?? '',
        inputTokensPerSecond: 0,
        outputTokensPerSecond: rate(samples, now, OUTPUT_WINDOW_MS),
        countsComplete: true,
        counts: { ...counts(list), failed: 0 },
      };
    });
    return {
      models: {
        sampledAt: now,
        inputTokensPerSecond: rate(this.input, now, INPUT_WINDOW_MS),
        inputComplete: true,
        outputTokensPerSecond: rate(this.output, now, OUTPUT_WINDOW_MS),
        outputComplete: true,
        limited: this.limited,
        countsComplete: !this.limited,
        counts: counts(tasks),
        connections,
      },
      knowledge: this.knowledge.map((entry) => ({ ...entry })),
    };
  }
}
