// The two-step quick start: connect a model, then register a first work folder.
import { Check } from 'lucide-react';
import type { ReactNode } from 'react';

import { t } from '../../../shell/messages';
import type { OnboardingState } from './onboarding';

export interface QuickStartProps {
  state: OnboardingState;
  modelCount: number;
  firstProjectName: string;
  disabled: boolean;
  onDismiss: () => void;
  onOpenConnections: () => void;
  onAddFolder: () => void;
}

interface StepProps {
  index: 1 | 2;
  active: boolean;
  done: boolean;
  title: string;
  detail: string;
  action: ReactNode;
}

function Step({ index, active, done, title, detail, action }: StepProps) {
  const classes = ['mission-onboarding-step', active ? 'is-current' : '', done ? 'is-done' : ''].filter(Boolean).join(' ');
  return (
    <li className={classes} aria-current={active ? 'step' : undefined}>
      <span className="mission-step-index" aria-hidden="true">
        {done ? <Check size={13} /> : index}
      </span>
      <span className="mission-step-copy">
        <strong>{title}</strong>
        <small>{detail}</small>
      </span>
      {done ? <span className="mission-step-done">{t('已配置')}</span> : action}
    </li>
  );
}

export function QuickStart({ state, modelCount, firstProjectName, disabled, onDismiss, onOpenConnections, onAddFolder }: QuickStartProps) {
  const engineStarting = !state.engineReady && !state.engineError;
  return (
    <section className="mission-onboarding" aria-labelledby="mission-onboarding-title">
      <header className="mission-onboarding-head">
        <h3 id="mission-onboarding-title">{t('快速开始')}</h3>
        <span className="mission-onboarding-count">{t('已完成 {{done}} / {{total}}', { done: state.completedSteps, total: state.totalSteps })}</span>
        <button type="button" className="text-button" onClick={onDismiss}>
          {t('稍后配置')}
        </button>
      </header>
      <ol className="mission-onboarding-steps">
        <Step
          index={1}
          active={state.activeStep === 1}
          done={state.modelReady}
          title={t('接入模型')}
          detail={
            state.modelReady
              ? t('已就绪 · {{count}} 个可用模型', { count: modelCount })
              : t(engineStarting ? '本地引擎启动中，保存连接不会自动发起请求' : '保存模型服务地址或账号，不会自动触发连通测试')
          }
          action={
            <button type="button" className="mission-step-action" onClick={onOpenConnections}>
              {t('连接模型')}
            </button>
          }
        />
        <Step
          index={2}
          active={state.activeStep === 2}
          done={state.workspaceReady}
          title={t('选择首个工作文件夹')}
          detail={state.workspaceReady ? t('已登记 · {{name}}', { name: firstProjectName }) : t('选择项目目录后即可补全文件与查看工作区改动')}
          action={
            <button type="button" className="mission-step-action" disabled={disabled} onClick={onAddFolder}>
              {t('选择文件夹')}
            </button>
          }
        />
      </ol>
    </section>
  );
}
