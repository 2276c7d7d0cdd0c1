// How the page reads the firewall inspection that the desktop window reports for this computer.
import { t } from '../../shell/messages';
import { buildPlatform } from '../../shell/build-platform';
import { ownValue } from '../../shell/own-key';

export type FirewallCoverage = 'allowed' | 'missing' | 'restricted' | 'block_rule' | 'policy_blocked' | 'disabled' | (string & {});

export interface FirewallProfile {
  name: string;
  tcp: FirewallCoverage;
  udp: FirewallCoverage;
  mdns: FirewallCoverage;
}

export interface FirewallInspection {
  checkedAt: string;
  listener: string;
  program: string;
  runtimeExists: boolean;
  managedPublic: boolean;
  profiles: FirewallProfile[];
}

const COVERAGE_TEXTS: Readonly<Record<string, string>> = {
  allowed: '已匹配局域网放行规则',
  missing: '缺少匹配的放行规则',
  restricted: '已有规则限制来源或其他条件',
  block_rule: '存在可能优先阻止通信的规则',
  policy_blocked: '系统策略限制入站或本地规则',
  disabled: '此网络的系统防火墙未启用',
};

const REJECTION_TEXTS: Readonly<Record<string, string>> = {
  firewall_busy: '网络检查或授权操作仍在进行，请稍后重试。',
  firewall_cancelled: '已取消系统授权，未执行本次修复。',
  firewall_rule_conflict: '规则标识与其他配置冲突，未覆盖已有规则。请联系管理员检查。',
  firewall_runtime_missing: '通信程序缺失，请修复 Tarnwey 安装后重试。',
  firewall_result_unknown: '修复结果尚未确认，请重新检查；不要连续发起授权。',
  firewall_elevation_failed: '无法取得系统授权，请联系管理员允许 Tarnwey 的局域网通信。',
  firewall_repair_failed: '规则未能完整配置，请重新检查。系统策略可能需要管理员处理。',
};

export function firewallCoverageText(value: string): string {
  return t(ownValue(COVERAGE_TEXTS, value) ?? '暂时无法确认');
}

const rejectionCode = (rejection: unknown) => (rejection instanceof Error ? rejection.message : String(rejection));

export function firewallErrorText(rejection: unknown): string {
  return t(ownValue(REJECTION_TEXTS, rejectionCode(rejection)) ?? '无法读取 Windows 网络配置，当前结果未知。请刷新或联系管理员检查。');
}

export interface FirewallRejection {
  text: string;
  /** "note" where the check does not apply: a plain remark, not a fault. */
  tone: 'error' | 'note';
}

/** The Linux build has no Windows firewall: there "firewall_unavailable" means nothing to check. */
export function firewallRejection(rejection: unknown): FirewallRejection {
  if (buildPlatform() === 'linux' && rejectionCode(rejection) === 'firewall_unavailable')
    return { text: t('此系统没有可检查的局域网防火墙规则。'), tone: 'note' };
  return { text: firewallErrorText(rejection), tone: 'error' };
}

const coverages = (profile: FirewallProfile) => [profile.tcp, profile.udp, profile.mdns];

export function profileHasCoverage(report: FirewallInspection, wanted: readonly string[]): boolean {
  return report.profiles.some((profile) => coverages(profile).some((value) => wanted.includes(value)));
}

/** The two "some" conditions may be met by different profiles. */
export function canRepairLanAccess(report: FirewallInspection | null, consent: boolean): boolean {
  if (!report || !report.runtimeExists || report.profiles.length === 0) return false;
  const publicAllowed = report.profiles.some((profile) => profile.name !== 'Public') || consent || report.managedPublic;
  return publicAllowed && profileHasCoverage(report, ['missing', 'restricted']);
}

/** The lines the diagnostics summary carries; no program path, so no user folder leaks into it. */
export function firewallReportText(report: FirewallInspection | null, stale: boolean): string {
  if (!report) return 'windows_network: unknown';
  return [
    `windows_network: ${stale ? 'last_known' : 'observed'} · ${report.checkedAt}`,
    `listener: ${report.listener}`,
    ...report.profiles.map((profile) => `${profile.name}: TCP=${profile.tcp}; UDP=${profile.udp}; mDNS=${profile.mdns}`),
  ].join('\n');
}

export function firewallProfileName(name: string): string {
  if (name === 'Public') return t('公用网络');
  if (name === 'Domain') return t('域网络');
  return t('专用网络');
}

export function firewallListenerText(listener: string): string {
  if (listener === 'ready') return t('通信服务正在监听局域网连接。');
  if (listener === 'missing') return t('未找到本次应用的通信监听，请重启 Tarnwey 后检查。');
  if (listener === 'limited') return t('通信监听范围受限，请检查应用的监听配置。');
  return t('通信监听状态待确认。');
}
