export { AttentionPage, type AttentionPageProps } from './AttentionPage';
export { completionSoundFor, isValidNotificationTarget, type AttentionCheck, type AttentionItem, type AttentionPreferences } from './attention-records';
export { completionSounds, completionSoundUrls, playCompletionSound } from './completion-sounds';
export { useAttention, type AttentionController } from './useAttention';
