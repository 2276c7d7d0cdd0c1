import { LanguageSelector } from '../shell/LanguageSelector';
import { t, translateServiceText } from '../shell/messages';
import { usePageStyleApplied } from '../shell/page-style';
import { Button, Wordmark } from '../shell/widgets';

export interface LoadingScreenProps {
  error: string;
  retry: () => void;
}

export function LoadingScreen({ error, retry }: LoadingScreenProps) {
  // The document's own rules draw the wordmark and the line; the controls wait for the stylesheet.
  const styled = usePageStyleApplied();
  return (
    <div className="loading">
      {styled && <LanguageSelector />}
      <div className="loading-brand">
        <Wordmark />
      </div>
      <p>{error ? translateServiceText(error) : t('正在打开 Tarnwey…')}</p>
      {error && styled && <Button onClick={retry}>{t('重试')}</Button>}
    </div>
  );
}
