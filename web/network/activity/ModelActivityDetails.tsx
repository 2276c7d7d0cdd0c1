// The models popover's content: totals, state, counts and the connections in use.
import { ArrowDown, ArrowUp, Plug } from 'lucide-react';

import { t } from '../../shell/messages';
import { formatTokenRate, modelActivityRates, rateOrNull, type ModelActivityState } from '../model-activity';
import { modelStateTexts } from './model-state-texts';
import type { ActivityCounts, NodeActivitySnapshot } from './node-activity-records';

export function RatePair({ input, output, large = false }: { input: number | null; output: number | null; large?: boolean }) {
  return (
    <span className={`activity-rates${large ? ' large' : ''}`}>
      <span className={`activity-rate input${input === null ? ' unknown' : ''}`} title={t('近60秒新确认输入量的平均速率，不是预填充速度')}>
        <ArrowDown size={12} aria-hidden="true" />
        <span className="activity-rate-label">{t('入均')}</span>
        <span>{input === null ? '—' : formatTokenRate(input)}</span>
      </span>
      <span className={`activity-rate output${output === null ? ' unknown' : ''}`} title={t('近3秒流式文本与推理增量的估算速率')}>
        <ArrowUp size={12} aria-hidden="true" />
        <span className="activity-rate-label">{t('出')}</span>
        <span>{output === null ? '—' : `≈${formatTokenRate(output)}`}</span>
      </span>
      <span className="activity-rate-unit">t/s</span>
    </span>
  );
}

function Counts({ counts }: { counts: ActivityCounts }) {
  const optional: [string, number][] = [
    [t('生成中'), counts.generating],
    [t('工具执行'), counts.tools],
    [t('等待'), counts.waiting],
  ];
  return (
    <dl className="activity-counts">
      <div>
        <dt>{t('运行')}</dt>
        <dd>{counts.active}</dd>
      </div>
      {optional
        .filter(([, value]) => value > 0)
        .map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      {counts.failed > 0 && (
        <div className="activity-failure">
          <dt>{t('近60秒失败')}</dt>
          <dd>{counts.failed}</dd>
        </div>
      )}
    </dl>
  );
}

export function ModelActivityDetails({ snapshot, state }: { snapshot: NodeActivitySnapshot | null; state: ModelActivityState }) {
  const models = snapshot?.models ?? null;
  const totals = modelActivityRates(models);
  return (
    <div className="model-activity-details">
      <p>{t('汇总此Node执行的所有会话，包括收到的委派。')}</p>
      <p>{t('只统计本机执行的模型调用，其他设备的执行不计入。')}</p>
      <RatePair input={totals.inputTokensPerSecond} output={totals.outputTokensPerSecond} large />
      <p role="status" className="activity-state-description" aria-busy={state === 'loading'}>
        {t(modelStateTexts[state].description)}
      </p>
      {models && !models.limited && models.countsComplete && models.counts && <Counts counts={models.counts} />}
      {models && (models.connections ?? []).length > 0 && (
        <ul className="activity-connections">
          {models.connections.map((connection) => (
            <li key={connection.id}>
              <Plug size={14} aria-hidden="true" />
              <div>
                <strong title={connection.name}>{connection.name}</strong>
                <span>{connection.providerName}</span>
                <RatePair input={rateOrNull(connection.inputTokensPerSecond)} output={rateOrNull(connection.outputTokensPerSecond)} />
                {connection.countsComplete && connection.counts && <Counts counts={connection.counts} />}
              </div>
            </li>
          ))}
        </ul>
      )}
      <p className="activity-footnote">{t('输入按近60秒新确认用量统计；输出按近3秒流式增量估算。尚无可靠数值时显示 —。')}</p>
    </div>
  );
}
