// How many tasks from other machines may run here at once. The service may answer another value
// than the one sent (its own limit); the answer is what is shown.
import { Check, LoaderCircle } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent } from 'react';

import { apiRequest } from '../../shell/api';
import { t, translateServiceText } from '../../shell/messages';
import { Field } from '../../shell/widgets';
import type { ConcurrencySettingsProps } from '../../workspace/mounts/mount-props';
import '../network.css';
import '../settings-pages.css';

export type { ConcurrencySettingsProps };

const CHOICES = Array.from({ length: 10 }, (_, index) => index + 1);

export function ConcurrencySettings({ policy, onChanged }: ConcurrencySettingsProps) {
  const [saved, setSaved] = useState(policy.maxConcurrent);
  const [chosen, setChosen] = useState(policy.maxConcurrent);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const [justSaved, setJustSaved] = useState(false);
  const lastOutside = useRef(policy.maxConcurrent);

  // A new value from a reloaded snapshot replaces the choice only when the choice was not edited.
  useEffect(() => {
    const previous = lastOutside.current;
    if (previous === policy.maxConcurrent) return;
    lastOutside.current = policy.maxConcurrent;
    setSaved(policy.maxConcurrent);
    setChosen((current) => (current === previous ? policy.maxConcurrent : current));
  }, [policy.maxConcurrent]);

  const unchanged = chosen === saved;
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving || unchanged) return;
    setSaving(true);
    setError('');
    setJustSaved(false);
    try {
      const reply = await apiRequest<{ maxConcurrent: number }>('/network/execution-concurrency', { maxConcurrent: chosen });
      lastOutside.current = reply.maxConcurrent;
      setSaved(reply.maxConcurrent);
      setChosen(reply.maxConcurrent);
      setJustSaved(true);
      onChanged();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setSaving(false);
    }
  };

  return (
    <form className="concurrency-settings" onSubmit={submit}>
      <h4>{t('当前并发设置')}</h4>
      <dl className="concurrency-current">
        <div>
          <dt>{t('本机任务')}</dt>
          <dd>{t('不设固定上限')}</dd>
        </div>
        <div>
          <dt>{t('其他机器任务')}</dt>
          <dd>{t('最多 {{count}} 项', { count: saved })}</dd>
        </div>
      </dl>
      <Field label={t('其他机器任务的并发上限')} hint={t('默认 3 项，可调整为 1–10 项。降低上限不会中断正在运行的任务。')}>
        <select
          value={chosen}
          disabled={saving}
          onChange={(event) => {
            setChosen(Number(event.target.value));
            setJustSaved(false);
            setError('');
          }}
        >
          {CHOICES.map((count) => (
            <option key={count} value={count}>
              {t('{{count}} 项', { count })}
            </option>
          ))}
        </select>
      </Field>
      {error && <p role="alert">{translateServiceText(error)}</p>}
      <div className="concurrency-actions">
        <button type="submit" className="button primary" disabled={saving || unchanged}>
          {saving ? <LoaderCircle size={15} className="spin" aria-hidden="true" /> : justSaved && unchanged ? <Check size={15} aria-hidden="true" /> : null}
          {saving ? t('保存中…') : t('保存并发设置')}
        </button>
        <span className="muted">{!unchanged ? t('尚未保存') : justSaved ? t('并发设置已保存') : ''}</span>
      </div>
    </form>
  );
}
