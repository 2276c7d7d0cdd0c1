// The simulated engine's model configuration: connected providers, extra accounts, custom
// connections, the default model, connection checks and provider sign-ins. Keys are kept only as
// a digest (enough to tell that one is stored) and are never sent back.
import { createHash, randomUUID } from 'node:crypto';

import { ACCOUNT_PREFIX, checkCustomConnection } from './custom-connection-rules.mjs';
import { SEEDED_PROVIDERS } from './model-catalogue.mjs';

export const MODEL_TEXTS = Object.freeze({
  busyTask: '引擎正在执行任务',
  busyScenario: '模型操作进行中',
  customInvalid: '自定义连接配置无效',
  providerUnknown: '厂商不存在',
  keyMissing: '请填写 API Key',
  flowMissing: '登录流程不存在或已结束',
  codeRefused: '授权码无效',
  modelUnknown: '模型不可用',
  locked: '任务或模型操作进行中，请稍后重试',
  checkPassed: '模型已回复最小请求',
  checkFailed: '模型服务没有回复，请检查地址和密钥',
  checkStopped: '测试已停止',
  connected: '账号已连接',
  cancelled: '登录已取消',
});

const DEFAULT_TIMING = { checkMs: 2500, flowStepMs: 400 };
const RUNNING_STATES = new Set(['running', 'stopping']);

const digest = (key) => createHash('sha256').update(key).digest('hex');
// The saved connection named `id`: the stored entries are a plain object read by ids that requests
// name, so only its own keys count ("toString" or "__proto__" name no connection).
const savedEntry = (entries, id) => (Object.hasOwn(entries, id) ? entries[id] : undefined);
const publicMethod = ({ index, label, prompts }) => ({ index, label, prompts });

export class ModelSettingsStore {
  /**
   * @param {{ workspace: object, now: () => number, commit: () => void }} app
   * @param {{ providers?: object[], busy?: boolean, busyReason?: string, checkOutcome?: 'passed'|'failed',
   *           checkMs?: number, flowStepMs?: number, setTimeout?: Function, clearTimeout?: Function }} options
   */
  constructor(app, options = {}) {
    this.app = app;
    this.catalogue = Array.isArray(options.providers) ? options.providers : SEEDED_PROVIDERS;
    this.forcedBusy = options.busy === true;
    this.forcedReason = typeof options.busyReason === 'string' ? options.busyReason : MODEL_TEXTS.busyScenario;
    this.checkOutcome = options.checkOutcome === 'failed' ? 'failed' : 'passed';
    this.timing = { ...DEFAULT_TIMING, ...(Number.isFinite(options.checkMs) ? { checkMs: options.checkMs } : {}), ...(Number.isFinite(options.flowStepMs) ? { flowStepMs: options.flowStepMs } : {}) };
    this.schedule = options.setTimeout ?? setTimeout;
    this.cancel = options.clearTimeout ?? clearTimeout;
    this.timers = new Set();
    this.flow = null;
    this.openedAuthorisations = [];
  }

  get state() {
    const record = this.app.workspace.record;
    record.modelConnections ??= { entries: {}, checks: {}, baseModels: record.engine.models ?? [] };
    return record.modelConnections;
  }

  later(delay, work) {
    const timer = this.schedule(() => {
      this.timers.delete(timer);
      work();
    }, delay);
    timer?.unref?.();
    this.timers.add(timer);
  }

  close() {
    for (const timer of this.timers) this.cancel(timer);
    this.timers.clear();
  }

  busyReason() {
    if (this.forcedBusy) return this.forcedReason;
    return this.app.workspace.record.tasks.some((task) => RUNNING_STATES.has(task.state)) ? MODEL_TEXTS.busyTask : '';
  }

  settings() {
    const record = this.app.workspace.record;
    const reason = this.busyReason();
    return {
      models: (record.engine.models ?? []).map(({ id, name }) => ({ id, name })),
      defaultModel: record.defaultModel ?? '',
      checks: this.state.checks,
      busy: reason !== '',
      ...(reason ? { busyReason: reason } : {}),
    };
  }

  catalogueEntry(id) {
    return this.catalogue.find((entry) => entry.id === id);
  }

  providers() {
    const entries = this.state.entries;
    const list = this.catalogue.map((entry) => {
      const saved = entries[entry.id];
      return {
        id: entry.id,
        name: entry.name,
        oauth: (entry.oauth ?? []).map(publicMethod),
        apiKey: entry.apiKey === true,
        custom: null,
        connected: saved !== undefined,
        ...(saved?.accountName ? { accountName: saved.accountName } : {}),
        modelCount: (entry.models ?? []).length,
      };
    });
    for (const [id, saved] of Object.entries(entries)) {
      if (saved.kind === 'custom') {
        list.push({ id, name: saved.custom.name, oauth: [], apiKey: true, custom: saved.custom, connected: true, modelCount: saved.custom.models.length });
      } else if (saved.kind === 'account') {
        const base = this.catalogueEntry(saved.providerID);
        list.push({
          id,
          name: base?.name ?? saved.providerID,
          oauth: (base?.oauth ?? []).map(publicMethod),
          apiKey: base?.apiKey === true,
          custom: null,
          account: { providerID: saved.providerID, name: saved.accountName },
          connected: true,
          modelCount: (base?.models ?? []).length,
        });
      }
    }
    return list;
  }

  // The engine's model list follows the saved connections, so the snapshot offers them at once.
  syncEngineModels() {
    const record = this.app.workspace.record;
    const models = [...this.state.baseModels];
    for (const [id, saved] of Object.entries(this.state.entries)) {
      if (saved.kind === 'custom') {
        for (const model of saved.custom.models) models.push({ id: `${id}/${model.id}`, name: model.name, reasoningEfforts: [] });
      } else {
        const base = this.catalogueEntry(saved.kind === 'account' ? saved.providerID : id);
        for (const model of base?.models ?? []) {
          models.push({ id: `${id}/${model}`, name: `${base.name} ${saved.accountName ?? ''} ${model}`.replace(/\s+/g, ' ').trim(), reasoningEfforts: [] });
        }
      }
    }
    record.engine = { ...record.engine, models };
    this.app.commit();
  }

  requireUnlocked() {
    if (this.busyReason() !== '') return MODEL_TEXTS.locked;
    return '';
  }

  setDefault(model) {
    if (!(this.app.workspace.record.engine.models ?? []).some((candidate) => candidate.id === model)) return MODEL_TEXTS.modelUnknown;
    this.app.workspace.record.defaultModel = model;
    this.app.commit();
    return '';
  }

  startCheck(model) {
    const locked = this.requireUnlocked();
    if (locked) return locked;
    if (!(this.app.workspace.record.engine.models ?? []).some((candidate) => candidate.id === model)) return MODEL_TEXTS.modelUnknown;
    const at = new Date(this.app.now()).toISOString();
    const check = { status: 'testing', message: '', at };
    this.state.checks[model] = check;
    this.app.commit();
    this.later(this.timing.checkMs, () => {
      if (this.state.checks[model] !== check) return;
      const passed = this.checkOutcome === 'passed';
      this.state.checks[model] = { status: passed ? 'passed' : 'failed', message: passed ? MODEL_TEXTS.checkPassed : MODEL_TEXTS.checkFailed, at: new Date(this.app.now()).toISOString() };
      this.app.commit();
    });
    return '';
  }

  stopChecks() {
    for (const [model, check] of Object.entries(this.state.checks)) {
      if (check.status === 'testing') this.state.checks[model] = { status: 'interrupted', message: MODEL_TEXTS.checkStopped, at: check.at };
    }
    this.app.commit();
  }

  saveCustom(provider, key) {
    const locked = this.requireUnlocked();
    if (locked) return locked;
    const custom = checkCustomConnection(provider);
    const existing = custom ? savedEntry(this.state.entries, custom.id) : undefined;
    if (!custom || this.catalogueEntry(custom.id) || (existing && existing.kind !== 'custom')) return MODEL_TEXTS.customInvalid;
    const typedKey = !custom.keyless && typeof key === 'string' && key.trim() !== '' ? digest(key.trim()) : undefined;
    const keyDigest = custom.keyless ? undefined : typedKey ?? existing?.keyDigest;
    if (!custom.keyless && keyDigest === undefined) return MODEL_TEXTS.keyMissing;
    this.state.entries[custom.id] = { kind: 'custom', custom, ...(keyDigest ? { keyDigest } : {}) };
    this.syncEngineModels();
    return '';
  }

  saveKey(providerID, key, account) {
    const locked = this.requireUnlocked();
    if (locked) return locked;
    if (typeof key !== 'string' || key.trim() === '') return MODEL_TEXTS.keyMissing;
    const target = this.accountTarget(providerID, account, (entry) => entry.apiKey === true);
    if (typeof target === 'string') return target;
    this.state.entries[target.id] = { ...target.entry, keyDigest: digest(key.trim()) };
    this.syncEngineModels();
    return '';
  }

  /** Where a credential for (provider, account) goes: the provider itself, a named account, or a new one. */
  accountTarget(providerID, account, admits) {
    const base = this.catalogueEntry(providerID);
    if (!base || !admits(base)) return MODEL_TEXTS.providerUnknown;
    const name = typeof account?.name === 'string' ? account.name.trim().slice(0, 40) : '';
    const entries = this.state.entries;
    if (typeof account?.id === 'string' && account.id !== '') {
      const existing = savedEntry(entries, account.id);
      const belongs = account.id === providerID || (existing?.kind === 'account' && existing.providerID === providerID);
      if (!belongs) return MODEL_TEXTS.providerUnknown;
      return { id: account.id, entry: { ...(existing ?? { kind: 'native' }), ...(name ? { accountName: name } : {}) } };
    }
    if (!savedEntry(entries, providerID)) return { id: providerID, entry: { kind: 'native', accountName: name || undefined } };
    const id = `${ACCOUNT_PREFIX}${randomUUID().slice(0, 8)}`;
    return { id, entry: { kind: 'account', providerID, accountName: name || base.name } };
  }

  rename(id, name) {
    const locked = this.requireUnlocked();
    if (locked) return locked;
    const entry = savedEntry(this.state.entries, id);
    const trimmed = typeof name === 'string' ? name.trim().slice(0, 40) : '';
    if (!entry || entry.kind === 'custom' || trimmed === '') return MODEL_TEXTS.providerUnknown;
    entry.accountName = trimmed;
    this.syncEngineModels();
    return '';
  }

  remove(providerID) {
    const locked = this.requireUnlocked();
    if (locked) return locked;
    if (!savedEntry(this.state.entries, providerID)) return MODEL_TEXTS.providerUnknown;
    delete this.state.entries[providerID];
    for (const model of Object.keys(this.state.checks)) if (model.startsWith(`${providerID}/`)) delete this.state.checks[model];
    this.syncEngineModels();
    return '';
  }

  // Provider sign-in: "starting", then "waiting" with an address of its own; after "complete"
  // "connecting", "saving" and "connected".
  startSignIn(providerID, methodIndex, inputs, account) {
    const locked = this.requireUnlocked();
    if (locked) return { error: locked };
    const base = this.catalogueEntry(providerID);
    const method = base?.oauth?.find((candidate) => candidate.index === methodIndex);
    if (!method) return { error: MODEL_TEXTS.providerUnknown };
    if (this.flow && ['starting', 'waiting', 'connecting', 'saving'].includes(this.flow.status)) this.flow.status = 'cancelled';
    const id = randomUUID();
    const flow = {
      id,
      status: 'starting',
      providerID,
      message: '',
      instructions: '',
      ...(base.codeMode ? { mode: 'code' } : {}),
      account: account ?? null,
      inputs: inputs ?? {},
    };
    this.flow = flow;
    this.later(this.timing.flowStepMs, () => {
      if (this.flow !== flow || flow.status !== 'starting') return;
      flow.status = 'waiting';
      flow.url = `https://auth.example.invalid/authorize?flow=${id}`;
      flow.instructions = base.codeMode ? '授权后复制页面显示的授权码' : '';
    });
    return { state: this.flowState() };
  }

  flowState() {
    if (!this.flow) return null;
    const { id, status, providerID, accountID, message, instructions, url, mode } = this.flow;
    return { id, status, providerID, ...(accountID ? { accountID } : {}), message, instructions, ...(url ? { url } : {}), ...(mode ? { mode } : {}) };
  }

  openAuthorisation(id) {
    if (!this.flow || this.flow.id !== id) return MODEL_TEXTS.flowMissing;
    this.openedAuthorisations.push(id);
    return '';
  }

  completeSignIn(id, code) {
    const flow = this.flow;
    if (!flow || flow.id !== id || flow.status !== 'waiting') return { error: MODEL_TEXTS.flowMissing };
    if (flow.mode === 'code' && (typeof code !== 'string' || code.trim() === '')) return { error: MODEL_TEXTS.codeRefused };
    flow.status = 'connecting';
    this.later(this.timing.flowStepMs, () => {
      if (this.flow !== flow || flow.status !== 'connecting') return;
      if (flow.mode === 'code' && code.trim() === 'refused') {
        flow.status = 'failed';
        flow.message = MODEL_TEXTS.codeRefused;
        return;
      }
      flow.status = 'saving';
      this.later(this.timing.flowStepMs, () => {
        if (this.flow !== flow || flow.status !== 'saving') return;
        const target = this.accountTarget(flow.providerID, flow.account, (entry) => (entry.oauth ?? []).length > 0);
        if (typeof target === 'string') {
          flow.status = 'failed';
          flow.message = target;
          return;
        }
        this.state.entries[target.id] = { ...target.entry, keyDigest: digest(randomUUID()) };
        flow.accountID = target.id;
        flow.status = 'connected';
        flow.message = MODEL_TEXTS.connected;
        this.syncEngineModels();
      });
    });
    return { state: this.flowState() };
  }

  cancelSignIn(id) {
    const flow = this.flow;
    if (!flow || flow.id !== id) return { error: MODEL_TEXTS.flowMissing };
    if (['starting', 'waiting', 'connecting'].includes(flow.status)) {
      flow.status = 'cancelled';
      flow.message = MODEL_TEXTS.cancelled;
    }
    return { state: this.flowState() };
  }
}
