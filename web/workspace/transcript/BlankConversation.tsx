// The start page without a selected conversation. Until the full start page lands it shows its
// masthead, or the short waiting state right after a new request was sent.
import { t } from '../../shell/messages';
import { Wordmark } from '../../shell/widgets';

export function BlankConversation({ awaitingCreatedConversation }: { awaitingCreatedConversation: boolean }) {
  if (awaitingCreatedConversation) {
    return (
      <div className="blank-conversation mission-cockpit is-awaiting">
        <Wordmark />
        <h2>{t('会话已保存')}</h2>
        <p>{t('正在等待会话状态更新。')}</p>
      </div>
    );
  }
  return (
    <div className="blank-conversation mission-cockpit">
      <header className="mission-masthead">
        <Wordmark />
        <h2>{t('今天，想完成什么？')}</h2>
        <p>{t('说说你的目标，Tarnwey 帮你一步步完成。')}</p>
      </header>
    </div>
  );
}
