// The model connections dialog's state: the loaded settings and providers, the open form, the
// chosen model, and the one-at-a-time operations.
import { useCallback, useEffect, useRef, useState } from 'react';

import { t } from '../../../shell/messages';
import { cloneConnection, customConnectionSchema, modelLines, newConnection } from '../custom-connection';
import { useLoadGate, useQuietReload } from '../load-gate';
import { hasRunningCheck, isSavedConnection, type CustomConnection, type ModelProvider, type ModelSettings } from '../model-records';
import { errorText, postModelSettings, readModelSettings, readProviders } from '../model-requests';
import { parseDialogModelLines } from './dialog-model-lines';

export const DIALOG_POLL_MS = 1_200;

export interface ConnectionsDialogOptions {
  onboarding: boolean;
  changed: (modelID?: string) => void;
}

export interface ConnectionForm {
  connection: CustomConnection;
  editing: boolean;
  modelText: string;
}

export function useConnectionsDialog({ onboarding, changed }: ConnectionsDialogOptions) {
  const gate = useLoadGate();
  const [settings, setSettings] = useState<ModelSettings | null>(null);
  const [providers, setProviders] = useState<ModelProvider[]>([]);
  const [form, setForm] = useState<ConnectionForm | null>(null);
  const [key, setKeyText] = useState('');
  const [chosen, setChosen] = useState('');
  const [consent, setConsent] = useState(false);
  const [dirty, setDirty] = useState(false);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [pollRound, setPollRound] = useState(0);
  const changedRef = useRef(changed);
  changedRef.current = changed;

  const openForm = useCallback((connection?: CustomConnection) => {
    const start = connection ? cloneConnection(connection) : newConnection();
    setForm({ connection: start, editing: connection !== undefined, modelText: modelLines(start.models) });
    setKeyText('');
    setError('');
    setNotice('');
    setDirty(false);
  }, []);

  const load = useCallback(
    async (first: boolean, quiet: boolean, signal?: AbortSignal) => {
      const number = gate.begin();
      try {
        const [nextSettings, nextProviders] = await Promise.all([readModelSettings(signal), readProviders(signal)]);
        if (!gate.isLatest(number)) return;
        setSettings(nextSettings);
        setProviders(nextProviders);
        setChosen((current) => current || nextSettings.defaultModel);
        if (first && onboarding && !nextProviders.some(isSavedConnection)) openForm();
      } catch (failure) {
        if (!quiet && gate.isLatest(number) && !signal?.aborted) setError(errorText(failure));
      }
    },
    [onboarding, openForm],
  );

  useEffect(() => {
    const controller = new AbortController();
    void load(true, false, controller.signal);
    return () => controller.abort();
  }, []);

  const testing = hasRunningCheck(settings);
  useQuietReload(!busy && (testing || settings?.busy === true), DIALOG_POLL_MS, async () => {
    await load(false, true);
    if (gate.mounted) setPollRound((round) => round + 1);
  }, `${pollRound}:${settings === null ? '' : 'loaded'}`);

  const available = settings?.models.some((model) => model.id === chosen) ?? false;
  useEffect(() => setConsent(false), [chosen, available]);

  const operate = async (work: () => Promise<void>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    gate.begin();
    setError('');
    setNotice('');
    try {
      await work();
    } catch (failure) {
      if (gate.mounted) setError(errorText(failure));
      void load(false, true);
    } finally {
      busyRef.current = false;
      if (gate.mounted) setBusy(false);
    }
  };

  const makeDefault = async (model: string) => {
    await postModelSettings('default', { model });
    if (!gate.mounted) return;
    setSettings((current) => (current ? { ...current, defaultModel: model } : current));
    setChosen(model);
    changedRef.current(model);
  };

  const save = (andUse: boolean) => {
    if (!form || busyRef.current) return;
    const parsed = customConnectionSchema.safeParse({ ...form.connection, models: parseDialogModelLines(form.modelText) });
    if (!parsed.success) {
      setError(t('请检查连接名称、完整 API 地址、模型 ID 和容量设置。'));
      return;
    }
    const connection = parsed.data;
    const typed = key.trim();
    if (!form.editing && !connection.keyless && typed === '') {
      setError(t('请填写 API Key，或选择免认证。'));
      return;
    }
    void operate(async () => {
      await postModelSettings('provider/custom', {
        provider: connection,
        ...(typed && !connection.keyless ? { key: typed } : {}),
        shared: true,
      });
      if (!gate.mounted) return;
      setForm({ connection, editing: true, modelText: modelLines(connection.models) });
      setDirty(false);
      setKeyText('');
      changedRef.current();
      setNotice(t('连接已保存。保存配置不会发送模型请求。'));
      if (andUse) {
        await makeDefault(`${connection.id}/${connection.models[0]!.id}`);
        if (gate.mounted) setNotice(t('连接已保存并设为新任务的默认模型。'));
      }
      void load(false, false);
    });
  };

  const useChosen = () =>
    void operate(async () => {
      await makeDefault(chosen);
      if (gate.mounted) setNotice(t('已切换默认连接，正在执行的任务保持原模型。'));
      void load(false, false);
    });

  const startTest = () => {
    setConsent(false);
    void operate(async () => {
      await postModelSettings('test', { model: chosen, confirmed: true });
      await load(false, false);
    });
  };

  const stopTest = () =>
    void operate(async () => {
      await postModelSettings('test/stop', {});
      await load(false, false);
    });

  return {
    settings,
    providers,
    saved: providers.filter(isSavedConnection),
    form,
    updateForm: (change: Partial<ConnectionForm>) => {
      setForm((current) => (current ? { ...current, ...change } : current));
      setDirty(true);
    },
    closeForm: () => {
      setForm(null);
      setKeyText('');
      setError('');
      setNotice('');
      setDirty(false);
    },
    openForm,
    key,
    setKey: (text: string) => {
      setKeyText(text);
      setDirty(true);
    },
    chosen,
    choose: (model: string) => {
      setChosen(model);
      setConsent(false);
      setNotice('');
    },
    available,
    consent,
    setConsent,
    dirty,
    busy,
    error,
    notice,
    testing,
    reload: () => void load(false, false),
    save,
    useChosen,
    startTest,
    stopTest,
  };
}

export type ConnectionsDialogState = ReturnType<typeof useConnectionsDialog>;
