export { Button, type ButtonProps } from './Button';
export {
  ContextMenu,
  MENU_OPEN_EVENT,
  announceMenuOpen,
  clampMenuPosition,
  useContextMenu,
  type ContextMenuAction,
  type ContextMenuHandle,
  type MenuAnchor,
} from './ContextMenu';
export { CopyButton, type CopyButtonProps, type CopyState, type LaterText } from './CopyButton';
export {
  DiscardChangesDialog,
  useGuardedClose,
  useUnsavedChangesGuard,
  type UnsavedChangesGuard,
} from './DiscardChangesDialog';
export { AreaFault, ErrorBoundary, withErrorBoundary, type ErrorBoundaryProps } from './ErrorBoundary';
export { DiffLines, diffTone, type DiffTone } from './DiffLines';
export { Field, type FieldProps } from './Field';
export { Modal, type ModalProps } from './Modal';
export { useNow } from './useNow';
export { Wordmark } from './Wordmark';
