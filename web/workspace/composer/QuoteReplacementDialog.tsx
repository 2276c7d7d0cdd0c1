// Asked before a quote from a file or a diff replaces the quote card already in the draft.
import { t } from '../../shell/messages';
import { Button, Modal } from '../../shell/widgets';

export interface QuoteReplacementDialogProps {
  disabled: boolean;
  failure: string;
  cancel: () => void;
  confirm: () => void;
}

export function QuoteReplacementDialog({ disabled, failure, cancel, confirm }: QuoteReplacementDialogProps) {
  return (
    <Modal title={t('替换当前引用卡片？')} close={cancel}>
      <p>{t('新的引用会替换现有引用，已输入的正文保持不变。')}</p>
      {failure ? (
        <p className="form-error" role="alert">
          {failure}
        </p>
      ) : null}
      <div className="modal-actions">
        <Button onClick={cancel}>{t('取消')}</Button>
        <Button variant="primary" disabled={disabled} onClick={confirm}>
          {t('替换引用')}
        </Button>
      </div>
    </Modal>
  );
}
