// The composer's completion menus: recognised from the text before the cursor after every change,
// driven by the keys of the text box and by the pointer, and opened from the two toolbar buttons.
import { type KeyboardEvent, type RefObject, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';

import type { KnowledgeEntry } from '../../records/knowledge';
import type { Node } from '../../records/network';
import type { ContextReference, DraftRouting } from '../drafts/draft-model';
import { nodeLabel } from '../records/node-name';
import { type ProjectFileEntry, rankDevices, rankFiles, rankKnowledge } from './completion-lists';
import { type MenuKind, type OpenMenu, type Suppressions, isSuppressed, mentionScope, removeToken, replaceToken, tokenStands } from './menu-state';
import { recogniseMenu } from './recognise';
import { type SlashAction, type SlashCommand, applySlashCommand, rankSlashCommands, slashCommandList } from './slash-commands';
import { type FileListState, type CatalogueState, useKnowledgeCatalogue, useProjectFiles, usePromptTemplates } from './use-completion-data';

export interface ComposerMenusInput {
  textareaRef: RefObject<HTMLTextAreaElement | null>;
  /** Changes with every selection of a conversation: the menus close and forget where they were closed. */
  selection: number;
  /** Changes with each text put into the draft from outside the text box: the device and file menu closes. */
  mentionReset: number;
  text: string;
  routing: DraftRouting;
  scopeKey: string;
  busy: boolean;
  rights: { devices: boolean; files: boolean; knowledge: boolean; slash: boolean };
  peers: readonly Node[];
  localNodeID: string | undefined;
  project: { id: string; name: string } | null;
  workbenchAvailable: boolean;
  canClearTarget: boolean;
  /** Writes the new text; false when it was refused (too long). */
  setText: (text: string) => boolean;
  addReference: (reference: ContextReference, text?: string) => boolean;
  setRouting: (routing: DraftRouting) => void;
  runSlashAction: (action: SlashAction) => void;
}

export interface ComposerMenus {
  menu: OpenMenu | null;
  scope: 'devices' | 'files' | null;
  active: number;
  setActive: (index: number) => void;
  devices: readonly Node[];
  files: readonly ProjectFileEntry[];
  fileState: FileListState;
  knowledge: readonly KnowledgeEntry[];
  knowledgeState: CatalogueState<KnowledgeEntry>;
  slash: readonly SlashCommand[];
  open: boolean;
  recognise: () => void;
  onKeyDown: (event: KeyboardEvent<HTMLTextAreaElement>) => boolean;
  close: (suppress: boolean) => void;
  chooseDevice: (node: Node) => void;
  chooseFile: (entry: ProjectFileEntry) => void;
  chooseKnowledge: (entry: KnowledgeEntry) => void;
  chooseSlash: (command: SlashCommand) => void;
  setScope: (scope: 'devices' | 'files') => void;
  setMode: (mode: 'preferred' | 'locked') => void;
  setFilter: (filter: 'all' | 'memory' | 'skill') => void;
  toggleToolbar: (kind: 'mention' | 'knowledge') => void;
}

const FILTERS = ['all', 'memory', 'skill'] as const;

export function useComposerMenus(input: ComposerMenusInput): ComposerMenus {
  const [menu, setMenuState] = useState<OpenMenu | null>(null);
  const [active, setActive] = useState(0);
  const suppressions = useRef<Suppressions>({});
  const latest = useRef(input);
  latest.current = input;
  const setMenu = useCallback((next: OpenMenu | null) => {
    setMenuState(next);
    setActive(0);
  }, []);

  // A menu belongs to the draft it was opened in; a selection, even of the same conversation, ends it.
  useLayoutEffect(() => {
    suppressions.current = {};
    setMenu(null);
  }, [input.selection, setMenu]);

  // The routing set from outside the menu (a device card, the inspector, the chip), or text put
  // into the draft from outside the text box, closes the device and file menu; the menu's own
  // choice closes it anyway.
  const outsideChange = JSON.stringify([input.routing, input.mentionReset]);
  const shownOutsideChange = useRef(outsideChange);
  useEffect(() => {
    if (shownOutsideChange.current === outsideChange) return;
    shownOutsideChange.current = outsideChange;
    setMenuState((current) => (current?.kind === 'mention' ? null : current));
  }, [outsideChange]);

  const peerLabels = useMemo(() => input.peers.filter((node) => node.trusted && node.id !== input.localNodeID).map(nodeLabel), [input.peers, input.localNodeID]);
  const devices = useMemo(
    () => (menu?.kind === 'mention' ? rankDevices(input.peers, menu.token.query, input.localNodeID) : []),
    [menu, input.peers, input.localNodeID],
  );
  const scope = menu?.kind === 'mention' ? mentionScope(menu, input.rights, peerLabels.length > 0, devices.length) : null;
  const fileQuery = menu?.kind === 'mention' && scope === 'files' ? menu.token.query : null;
  const fileState = useProjectFiles(input.project?.id ?? null, fileQuery);
  const files = useMemo(() => (fileQuery === null ? [] : rankFiles(fileState.entries, fileQuery)), [fileState.entries, fileQuery]);
  const knowledgeState = useKnowledgeCatalogue(input.scopeKey, menu?.kind === 'knowledge');
  const knowledge = useMemo(
    () => (menu?.kind === 'knowledge' ? rankKnowledge(knowledgeState.entries, menu.token.query, menu.filter, input.project?.id ?? null) : []),
    [menu, knowledgeState.entries, input.project],
  );
  const templates = usePromptTemplates(input.scopeKey, menu?.kind === 'slash');
  const slash = useMemo(
    () =>
      menu?.kind === 'slash'
        ? rankSlashCommands(slashCommandList({ workbenchAvailable: input.workbenchAvailable, canClearTarget: input.canClearTarget }, templates), menu.token.query)
        : [],
    [menu, templates, input.workbenchAvailable, input.canClearTarget],
  );

  const recognise = useCallback(() => {
    const box = latest.current.textareaRef.current;
    if (!box) return;
    const { value, selectionStart, selectionEnd } = box;
    setMenuState((current) => {
      if (current && current.kind !== 'slash' && current.fromToolbar) return current;
      if (selectionStart !== selectionEnd) return null;
      const found = recogniseMenu(value, selectionStart, latest.current.rights, peerLabels);
      if (!found || isSuppressed(suppressions.current, found.kind, value, selectionStart)) return null;
      let next: OpenMenu;
      if (found.kind === 'mention') {
        const scopeChoice = current?.kind === 'mention' ? current.scope : null;
        next = { kind: 'mention', token: found.mention, fromToolbar: false, fileEligible: found.fileEligible, scope: scopeChoice };
      } else if (found.kind === 'knowledge') {
        next = { kind: 'knowledge', token: found.mention, fromToolbar: false, filter: current?.kind === 'knowledge' ? current.filter : 'all' };
      } else next = { kind: 'slash', token: found.mention };
      if (!current || current.kind !== next.kind || JSON.stringify(current.token) !== JSON.stringify(next.token)) setActive(0);
      return next;
    });
  }, [peerLabels]);

  const focusAt = (cursor: number) => {
    requestAnimationFrame(() => {
      const box = latest.current.textareaRef.current;
      if (!box) return;
      box.focus();
      box.setSelectionRange(cursor, cursor);
    });
  };

  const close = useCallback(
    (suppress: boolean) => {
      const box = latest.current.textareaRef.current;
      if (suppress && menu && box) suppressions.current = { ...suppressions.current, [menu.kind as MenuKind]: { text: box.value, cursor: box.selectionStart } };
      setMenu(null);
    },
    [menu, setMenu],
  );

  const chooseSlash = (command: SlashCommand) => {
    const now = latest.current;
    if (now.busy || menu?.kind !== 'slash') return;
    if (!tokenStands(now.text, menu)) return setMenu(null);
    const result = applySlashCommand(now.text, menu.token, command);
    if (!now.setText(result.text)) return;
    setMenu(null);
    if (command.action) now.runSlashAction(command.action);
    if (command.action !== 'templates') focusAt(result.cursor);
  };

  const chooseDevice = (node: Node) => {
    const now = latest.current;
    if (now.busy || menu?.kind !== 'mention') return;
    if (!tokenStands(now.text, menu)) return setMenu(null);
    const mode = menu.token.mode;
    if (!menu.fromToolbar) {
      const result = replaceToken(now.text, menu.token, `${mode === 'locked' ? '@@' : '@'}${node.name} `);
      if (!now.setText(result.text)) return;
      focusAt(result.cursor);
    } else focusAt(menu.token.start);
    now.setRouting({ kind: 'workflow', target: { mode, nodeID: node.id }, name: node.name });
    setMenu(null);
  };

  const chooseFile = (entry: ProjectFileEntry) => {
    const now = latest.current;
    if (now.busy || menu?.kind !== 'mention' || !now.project) return;
    if (!tokenStands(now.text, menu)) return setMenu(null);
    if (entry.directory) {
      const query = `${entry.path}/`;
      if (menu.fromToolbar) {
        setMenu({ ...menu, token: { ...menu.token, query } });
        return;
      }
      const result = replaceToken(now.text, menu.token, `@${query}`);
      if (!now.setText(result.text)) return;
      setMenu({ ...menu, token: { start: menu.token.start, end: result.cursor, query, mode: 'preferred' } });
      focusAt(result.cursor);
      return;
    }
    const removed = menu.fromToolbar ? { text: now.text, cursor: menu.token.start } : removeToken(now.text, menu.token);
    const reference: ContextReference = { kind: 'file', id: `file:${now.project.id}:${entry.path}`, projectID: now.project.id, projectName: now.project.name, path: entry.path };
    now.addReference(reference, menu.fromToolbar ? undefined : removed.text);
    setMenu(null);
    focusAt(removed.cursor);
  };

  const chooseKnowledge = (entry: KnowledgeEntry) => {
    const now = latest.current;
    if (now.busy || menu?.kind !== 'knowledge') return;
    if (!tokenStands(now.text, menu)) return setMenu(null);
    const removed = menu.fromToolbar ? { text: now.text, cursor: menu.token.start } : removeToken(now.text, menu.token);
    now.addReference(
      {
        kind: entry.kind,
        id: `knowledge:${entry.kind}:${entry.id}`,
        entryID: entry.id,
        nodeID: entry.nodeID,
        revision: entry.revision,
        name: entry.name,
        category: entry.category,
        description: Array.from(entry.description ?? '').slice(0, 160).join(''),
      },
      menu.fromToolbar ? undefined : removed.text,
    );
    setMenu(null);
    focusAt(removed.cursor);
  };

  const toggleToolbar = (kind: 'mention' | 'knowledge') => {
    const now = latest.current;
    if (now.busy) return;
    if (menu?.kind === kind) {
      setMenu(null);
      return;
    }
    const cursor = now.textareaRef.current?.selectionStart ?? now.text.length;
    const token = { start: cursor, end: cursor, query: '' };
    if (kind === 'knowledge') {
      setMenu({ kind: 'knowledge', token, fromToolbar: true, filter: 'all' });
      return;
    }
    const target = now.routing.kind === 'workflow' && now.routing.target.mode !== 'automatic' ? now.routing.target.mode : 'preferred';
    setMenu({ kind: 'mention', token: { ...token, mode: now.rights.devices ? target : 'preferred' }, fromToolbar: true, fileEligible: true, scope: now.rights.devices ? null : 'files' });
  };

  const entriesCount = menu?.kind === 'slash' ? slash.length : menu?.kind === 'knowledge' ? knowledge.length : scope === 'devices' ? devices.length : files.length;
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>): boolean => {
    if (!menu || event.nativeEvent.isComposing || event.keyCode === 229) return false;
    const step = (delta: number) => {
      event.preventDefault();
      setActive((index) => (index + delta + entriesCount) % entriesCount);
    };
    const choose = () => {
      event.preventDefault();
      const index = active < entriesCount ? active : 0;
      if (menu.kind === 'slash') chooseSlash(slash[index]!);
      else if (menu.kind === 'knowledge') chooseKnowledge(knowledge[index]!);
      else if (scope === 'devices') chooseDevice(devices[index]!);
      else chooseFile(files[index]!);
    };
    if (event.key === 'Escape') {
      event.preventDefault();
      close(true);
      return true;
    }
    if (event.key === 'Tab' && event.shiftKey) {
      if (menu.kind === 'mention' && input.rights.devices && input.rights.files && menu.token.mode !== 'locked') {
        event.preventDefault();
        setMenu({ ...menu, scope: scope === 'devices' ? 'files' : 'devices' });
        return true;
      }
      if (menu.kind === 'knowledge') {
        event.preventDefault();
        setMenu({ ...menu, filter: FILTERS[(FILTERS.indexOf(menu.filter) + 1) % FILTERS.length]! });
        return true;
      }
      return false;
    }
    if (entriesCount === 0) return false;
    if (event.key === 'ArrowDown') step(1);
    else if (event.key === 'ArrowUp') step(-1);
    else if ((event.key === 'Enter' && !event.shiftKey) || event.key === 'Tab') choose();
    else return false;
    return true;
  };

  return {
    menu,
    scope,
    active,
    setActive,
    devices,
    files,
    fileState,
    knowledge,
    knowledgeState,
    slash,
    open: menu !== null && (menu.kind !== 'mention' || scope !== null),
    recognise,
    onKeyDown,
    close,
    chooseDevice,
    chooseFile,
    chooseKnowledge,
    chooseSlash,
    setScope: (next) => menu?.kind === 'mention' && setMenu({ ...menu, scope: next }),
    setMode: (mode) => {
      if (menu?.kind !== 'mention') return;
      if (menu.fromToolbar) {
        setMenu({ ...menu, token: { ...menu.token, mode } });
        return;
      }
      const now = latest.current;
      if (!tokenStands(now.text, menu)) return setMenu(null);
      const needsSpace = menu.token.start > 0 && !/\s/.test(now.text[menu.token.start - 1]!);
      const result = replaceToken(now.text, menu.token, `${needsSpace ? ' ' : ''}${mode === 'locked' ? '@@' : '@'}${menu.token.query}`);
      if (!now.setText(result.text)) return;
      setMenu({ ...menu, token: { start: result.cursor - menu.token.query.length - (mode === 'locked' ? 2 : 1), end: result.cursor, query: menu.token.query, mode } });
      focusAt(result.cursor);
    },
    setFilter: (filter) => menu?.kind === 'knowledge' && setMenu({ ...menu, filter }),
    toggleToolbar,
  };
}
