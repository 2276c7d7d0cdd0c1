// The "模型" view: the default model for new tasks, the provider connection card and an opt-in
// real connection test. Everyone may look; only the owner changes anything.
import { LoaderCircle, RefreshCw, ShieldCheck, TriangleAlert } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';

import { t, translateServiceText } from '../../shell/messages';
import { ConnectionTestCard } from './ConnectionTestCard';
import { DefaultModelCard } from './DefaultModelCard';
import { useLoadGate, useQuietReload } from './load-gate';
import { hasRunningCheck, settingsFromReply, type ModelSettings } from './model-records';
import { errorText, postModelSettings, readModelSettings, type ModelSettingsStep } from './model-requests';
import { ProviderConnectionCard } from './provider-card/ProviderConnectionCard';
import type { ModelSettingsPageProps } from '../../workspace/mounts/mount-props';
import './models.css';

export const SETTINGS_POLL_MS = 1_200;

export function ModelSettingsPage({ owner, engineReady, onChanged }: ModelSettingsPageProps) {
  const gate = useLoadGate();
  const [settings, setSettings] = useState<ModelSettings | null>(null);
  const [defaultChoice, setDefaultChoice] = useState('');
  const [testChoice, setTestChoice] = useState('');
  const [consent, setConsent] = useState(false);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const [error, setError] = useState('');
  const [saved, setSaved] = useState(false);
  const [expanded, setExpanded] = useState(false);
  const [revision, setRevision] = useState(0);
  const [pollRound, setPollRound] = useState(0);
  const onChangedRef = useRef(onChanged);
  onChangedRef.current = onChanged;

  const apply = useCallback((next: ModelSettings) => {
    setSettings(next);
    setDefaultChoice((choice) => choice || next.defaultModel);
    setTestChoice((choice) => choice || next.defaultModel || next.models[0]?.id || '');
  }, []);

  const load = useCallback(
    async (quiet: boolean) => {
      const number = gate.begin();
      try {
        const next = await readModelSettings();
        if (!gate.isLatest(number)) return;
        apply(next);
        if (!quiet) setError('');
      } catch (failure) {
        if (!quiet && gate.isLatest(number)) setError(errorText(failure));
      }
    },
    [apply],
  );

  useEffect(() => {
    void load(false);
  }, [load]);

  const testing = hasRunningCheck(settings);
  useEffect(() => {
    if (testing) setExpanded(true);
  }, [testing]);

  useQuietReload(!busy && (testing || settings?.busy === true), SETTINGS_POLL_MS, async () => {
    await load(true);
    if (gate.mounted) setPollRound((round) => round + 1);
  }, `${pollRound}:${settings === null ? '' : 'loaded'}`);

  // Every real test needs a fresh tick: another model, or the same one coming or going, clears it.
  const testOffered = settings?.models.some((model) => model.id === testChoice) ?? false;
  useEffect(() => setConsent(false), [testChoice, testOffered]);

  const operate = async (step: ModelSettingsStep, body: unknown, after?: () => void) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    gate.begin();
    setError('');
    setSaved(false);
    try {
      const reply = await postModelSettings(step, body);
      const next = settingsFromReply(reply);
      if (next) {
        if (gate.mounted) apply(next);
      } else {
        await load(false);
      }
      if (gate.mounted) after?.();
      onChangedRef.current();
    } catch (failure) {
      if (gate.mounted) setError(errorText(failure));
      void load(true);
    } finally {
      busyRef.current = false;
      if (gate.mounted) setBusy(false);
    }
  };

  const refresh = () => {
    void load(false);
    setRevision((value) => value + 1);
  };

  if (!settings) {
    return (
      <div className="model-settings-page">
        {error ? (
          <div className="error-box" role="alert">
            <p>{translateServiceText(error)}</p>
            <button type="button" className="button" onClick={refresh}>
              {t('刷新状态')}
            </button>
          </div>
        ) : (
          <p className="loading-line">
            <LoaderCircle size={16} className="spin" aria-hidden="true" />
            {t('正在读取 OpenCode 模型配置…')}
          </p>
        )}
      </div>
    );
  }

  const defaultCard = (
    <DefaultModelCard
      settings={settings}
      owner={owner}
      choice={defaultChoice}
      choose={(model) => {
        setDefaultChoice(model);
        setSaved(false);
      }}
      busy={busy}
      saved={saved}
      save={() => void operate('default', { model: defaultChoice }, () => setSaved(true))}
    />
  );
  const hasModels = settings.models.length > 0;

  return (
    <div className="model-settings-page">
      <header className="page-heading settings-heading">
        <div>
          <h1>{t('模型')}</h1>
          <p>{t('连接模型账号，选择新任务默认使用的模型。')}</p>
        </div>
        <button type="button" className="button" disabled={busy} onClick={refresh}>
          <RefreshCw size={16} aria-hidden="true" />
          {t('刷新状态')}
        </button>
      </header>
      {error && (
        <div className="error global-error" role="alert">
          <TriangleAlert size={16} aria-hidden="true" />
          <span>{translateServiceText(error)}</span>
          <button type="button" className="icon-button" aria-label={t('关闭错误')} onClick={() => setError('')}>
            ×
          </button>
        </div>
      )}
      {!owner && (
        <p className="notice">
          <ShieldCheck size={16} aria-hidden="true" />
          {t('你可以查看工作区当前使用的模型。只有工作区创建者可以修改凭据、测试连接和设置默认模型。')}
        </p>
      )}
      {settings.busyReason && (
        <p className="notice warning">
          {t('模型凭据和连接测试暂时锁定：')}
          {translateServiceText(settings.busyReason)}
          {t('。默认模型仍可修改，只影响之后创建的任务。')}
        </p>
      )}
      <div className="model-settings-sections">
        {hasModels && defaultCard}
        <ProviderConnectionCard
          owner={owner}
          engineReady={engineReady}
          revision={revision}
          locked={!engineReady || settings.busy}
          onChanged={() => {
            void load(false);
            onChangedRef.current();
          }}
        />
        {!hasModels && defaultCard}
        <ConnectionTestCard
          settings={settings}
          owner={owner}
          engineReady={engineReady}
          busy={busy}
          expanded={expanded}
          toggle={() => setExpanded((open) => !open)}
          model={testChoice}
          choose={setTestChoice}
          consent={consent}
          setConsent={setConsent}
          start={() => {
            setConsent(false);
            void operate('test', { model: testChoice, confirmed: true });
          }}
          stop={() => void operate('test/stop', {})}
        />
      </div>
    </div>
  );
}
