import { RefreshCw, ShieldCheck } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import type { NetworkSnapshot } from '../../records/network';
import { isDesktop } from '../../shell/bridge';
import { t } from '../../shell/messages';
import {
  canRepairLanAccess,
  firewallCoverageText,
  firewallListenerText,
  firewallProfileName,
  profileHasCoverage,
  type FirewallInspection,
} from './lan-access';
import { useLanAccessRun } from './use-lan-access-run';
import '../settings-pages.css';

export interface LanAccessPanelProps {
  network: NetworkSnapshot;
  owner: boolean;
  onReport?: (report: FirewallInspection | null, stale: boolean) => void;
}

export function LanAccessPanel({ network, owner, onReport }: LanAccessPanelProps) {
  const active = isDesktop && owner;
  const port = network.local?.port || 0;
  const [consent, setConsent] = useState(false);
  const { report, stale, busy, error, notice, run } = useLanAccessRun(active, port, consent);

  const onReportRef = useRef(onReport);
  onReportRef.current = onReport;
  useEffect(() => {
    onReportRef.current?.(report, stale);
  }, [report, stale]);

  if (!active) return null;
  const hasPublic = report?.profiles.some((profile) => profile.name === 'Public') ?? false;
  return (
    <section className="lan-connection" aria-label={t('本机局域网连接')} aria-busy={busy}>
      <div className="lan-connection-heading">
        <div>
          <h3>
            <ShieldCheck size={18} aria-hidden="true" />
            {t('本机局域网连接')}
          </h3>
          <p>{t('检查这台电脑的通信权限；另一台电脑需要在其自身完成检查。')}</p>
        </div>
        <button type="button" className="button" disabled={busy} onClick={() => run(false)}>
          <RefreshCw size={15} className={busy ? 'spin' : undefined} aria-hidden="true" />
          {t('检查网络权限')}
        </button>
      </div>
      {busy && <p role="status">{t('正在检查或等待 Windows 授权，请留意系统提示。')}</p>}
      {error?.tone === 'error' && (
        <p className="error" role="alert">
          {error.text}
        </p>
      )}
      {error?.tone === 'note' && <p className="muted">{error.text}</p>}
      {stale && report && <p>{t('以下为上次检查结果，当前配置尚未确认。')}</p>}
      {report && (
        <ReportDetails report={report} busy={busy} stale={stale} consent={consent} setConsent={setConsent} hasPublic={hasPublic} repair={() => run(true)} />
      )}
      {notice && <p role="status">{notice}</p>}
    </section>
  );
}

interface ReportDetailsProps {
  report: FirewallInspection;
  busy: boolean;
  stale: boolean;
  consent: boolean;
  hasPublic: boolean;
  setConsent: (value: boolean) => void;
  repair: () => void;
}

function ReportDetails({ report, busy, stale, consent, hasPublic, setConsent, repair }: ReportDetailsProps) {
  const checkedAt = Date.parse(report.checkedAt);
  return (
    <>
      <p>{firewallListenerText(report.listener)}</p>
      {report.profiles.length === 0 && <p>{t('未读取到活动网络，请确认网络已连接后重试。')}</p>}
      <ul className="lan-profile-list">
        {report.profiles.map((profile, index) => (
          <li className="lan-profile" key={`${profile.name}-${index}`}>
            <strong>{firewallProfileName(profile.name)}</strong>
            <span>
              {t('设备通信')} · {firewallCoverageText(profile.tcp)}
            </span>
            <span>
              {t('局域网发现')} · {firewallCoverageText(profile.udp)}
            </span>
            <span>mDNS · {firewallCoverageText(profile.mdns)}</span>
          </li>
        ))}
      </ul>
      <details className="lan-details">
        <summary>{t('查看本机检查详情')}</summary>
        <p>{t('通信程序：{{path}}', { path: report.program })}</p>
        <p>{t('检查时间：{{value1}}', { value1: Number.isFinite(checkedAt) ? new Date(checkedAt).toLocaleString() : report.checkedAt })}</p>
        <p>{t('规则匹配仅说明本机配置；双向发现、身份验证和加密连接仍以实际通信为准。')}</p>
      </details>
      {hasPublic && (
        <label className="lan-public-consent">
          <input
            type="checkbox"
            checked={consent || report.managedPublic}
            disabled={busy || report.managedPublic}
            onChange={(event) => setConsent(event.target.checked)}
          />
          <span>
            {report.managedPublic ? t('此安装已获准在公用网络使用局域网连接。') : t('我信任当前局域网，允许在公用网络使用局域网连接。')}
          </span>
        </label>
      )}
      <p className="lan-scope">{t('修复仅放行本应用通信程序与同一子网设备的入站通信，默认用于专用和域网络；公用网络需明确允许。系统防火墙保持原设置。')}</p>
      <button type="button" className="button primary" disabled={busy || stale || !canRepairLanAccess(report, consent)} onClick={repair}>
        <ShieldCheck size={16} aria-hidden="true" />
        {t('允许局域网连接并复测')}
      </button>
      {profileHasCoverage(report, ['block_rule', 'policy_blocked']) && (
        <p>{t('检测到阻止规则或组织策略，请联系管理员处理；本操作不会删除这些规则或覆盖组织策略。')}</p>
      )}
    </>
  );
}
