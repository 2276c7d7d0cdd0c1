import { LanguageSelector } from '../shell/LanguageSelector';
import { t, translateServiceText } from '../shell/messages';
import { Button, Wordmark } from '../shell/widgets';

export interface LoadingScreenProps {
  error: string;
  retry: () => void;
}

export function LoadingScreen({ error, retry }: LoadingScreenProps) {
  return (
    <div className="loading">
      <LanguageSelector />
      <div className="loading-brand">
        <Wordmark />
      </div>
      <p>{error ? translateServiceText(error) : t('正在打开 Tarnwey…')}</p>
      {error && <Button onClick={retry}>{t('重试')}</Button>}
    </div>
  );
}
