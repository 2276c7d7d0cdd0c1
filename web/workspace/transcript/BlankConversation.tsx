// The start page without a selected conversation: the greeting with the online devices and the
// model in use, the device cards that choose where the next request runs, the recent work folders,
// the starter tasks and, until dismissed, the quick start. Right after a new request was sent it
// shows only a short waiting state until the snapshot carries the new conversation.
import { Cpu } from 'lucide-react';

import type { EngineStatus } from '../../records/bootstrap';
import type { Node } from '../../records/network';
import { t } from '../../shell/messages';
import { useNow, Wordmark } from '../../shell/widgets';
import type { ProjectRecord, RouteMode } from '../mounts/mount-props';
import { deviceCards, onlineDeviceCount } from './blank/blank-rules';
import { DeviceStrip } from './blank/DeviceStrip';
import { Launchpad } from './blank/Launchpad';
import { onboardingState } from './blank/onboarding';
import { QuickStart } from './blank/QuickStart';
import './blank/blank.css';

/** Device loads are read again on this clock while the page is shown. */
export const DEVICE_LOAD_TICK_MS = 5_000;

export interface BlankConversationProps {
  owner: boolean;
  connected: boolean;
  /** The composer cannot send now (busy or read-only). */
  disabled: boolean;
  local: Node | null;
  peers: readonly Node[];
  projects: readonly ProjectRecord[];
  projectID: string;
  engine: EngineStatus;
  /** The chosen model's name, else its id; empty without a model. */
  modelName: string;
  targetNodeID: string | null;
  targetMode: RouteMode;
  onboardingDismissed: boolean;
  onDismissOnboarding: () => void;
  onOpenConnections: () => void;
  onSelectProject: (projectID: string) => void;
  onAddFolder: () => void;
  onChooseStarter: (text: string) => void;
  /** A device alone lets the workspace step its mode; (null, null) routes automatically. */
  onRouteNode: (node: Node | null, mode?: RouteMode | null) => void;
  onManageDevices: () => void;
}

function AwaitingConversation() {
  return (
    <div className="blank-conversation mission-cockpit is-awaiting">
      <Wordmark />
      <h2>{t('会话已保存')}</h2>
      <p>{t('正在等待会话状态更新。')}</p>
    </div>
  );
}

export function BlankConversation(props: BlankConversationProps & { awaitingCreatedConversation: boolean }) {
  if (props.awaitingCreatedConversation) return <AwaitingConversation />;
  return <StartPage {...props} />;
}

function StartPage(props: BlankConversationProps) {
  const { owner, connected, disabled, local, peers, projects, engine, targetNodeID, targetMode } = props;
  const now = useNow(true, DEVICE_LOAD_TICK_MS);
  const onboarding = onboardingState({ owner, dismissed: props.onboardingDismissed, engine, projectCount: projects.length });
  const onlineCount = onlineDeviceCount(peers, connected);
  const onlineText = t('{{count}} 台在线', { count: onlineCount });
  const staysHere = targetNodeID === null || targetNodeID === local?.id;
  const firstProjectName = typeof projects[0]?.name === 'string' ? projects[0].name : '';

  return (
    <div className="blank-conversation mission-cockpit">
      {onboarding.visible ? (
        <QuickStart
          state={onboarding}
          modelCount={engine.models.length}
          firstProjectName={firstProjectName}
          disabled={disabled}
          onDismiss={props.onDismissOnboarding}
          onOpenConnections={props.onOpenConnections}
          onAddFolder={props.onAddFolder}
        />
      ) : null}
      <header className="mission-masthead">
        <div className="mission-greeting">
          <Wordmark />
          <h2>{t('今天，想完成什么？')}</h2>
          <p>{t('说说你的目标，Tarnwey 帮你一步步完成。')}</p>
        </div>
        <div className="mission-meta">
          <span className="mission-pill mission-status-pill" title={t('集群就绪')}>
            <span className="status-dot" data-online={connected} aria-hidden="true" />
            {onlineText}
          </span>
          {props.modelName ? (
            <span className="mission-pill mission-model-pill" title={props.modelName}>
              <Cpu size={13} aria-hidden="true" />
              <span>{props.modelName}</span>
            </span>
          ) : null}
        </div>
      </header>
      <section className="mission-cluster" aria-label={t('集群就绪')}>
        <header className="mission-cluster-head">
          <h3>{t('集群就绪')}</h3>
          {owner ? (
            <>
              <span className="mission-drop-hint">{t('拖入文件可直派设备')}</span>
              <button type="button" className="text-button" onClick={props.onManageDevices}>
                {t('管理设备')}
              </button>
            </>
          ) : null}
        </header>
        <DeviceStrip
          cards={deviceCards(local, peers, connected)}
          owner={owner}
          disabled={disabled}
          connected={connected}
          now={now}
          onlineCount={onlineCount}
          targetNodeID={targetNodeID}
          targetMode={targetMode}
          onRouteNode={props.onRouteNode}
        />
      </section>
      <Launchpad
        owner={owner}
        disabled={disabled}
        projects={projects}
        activeProjectID={staysHere ? props.projectID : null}
        onSelectProject={props.onSelectProject}
        onAddFolder={props.onAddFolder}
        onChooseStarter={props.onChooseStarter}
      />
    </div>
  );
}
