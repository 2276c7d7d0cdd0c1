// The provider card's state and operations: loading the providers and the sign-in, choosing a
// mode, provider, account or platform shortcut, the one-at-a-time operations and the polling of an
// active sign-in.
import { useCallback, useEffect, useRef, useState } from 'react';

import { currentLanguage } from '../../../shell/messages';
import { cloneConnection, emptyCustomProvider, modelLines } from '../custom-connection';
import type { AccountDescriptor, ConnectionMode, CustomConnection, ModelProvider, OAuthState } from '../model-records';
import { isSavedConnection } from '../model-records';
import { errorText, postModelSettings, readProviders, readSignIn, type ModelSettingsStep } from '../model-requests';
import { isOAuthActive } from '../oauth-rules';
import { findPlatform, nativePlatformProvider, platformConnection, providerPlatforms } from '../provider-platforms';
import { initialAlias, parseCardModelLines, promptValues, providerAccounts, providerChoices, selectedMethod } from './provider-choices';
import { useClock } from '../../../shell/clock';

type AliasChoice = { typed: string } | { defaultOf: Parameters<typeof initialAlias> };

export const SIGN_IN_POLL_MS = 1_200;

export interface ProviderCardProps {
  owner: boolean;
  locked: boolean;
  engineReady: boolean;
  revision: number;
  onChanged: () => void;
}

interface CustomForm {
  connection: CustomConnection;
  platform: string | null;
  editing: boolean;
  modelText: string;
}

export function useProviderCard({ owner, locked, engineReady, revision, onChanged }: ProviderCardProps) {
  const clock = useClock();
  const [providers, setProviders] = useState<ModelProvider[]>([]);
  const [loading, setLoading] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const [mode, setMode] = useState<ConnectionMode>('oauth');
  const [selectedID, setSelectedID] = useState('');
  const [search, setSearch] = useState('');
  const [accountID, setAccountID] = useState('');
  // A selection's default alias is worked out on each render, in the language of the moment, until
  // the user types one: a default kept as text stayed in the language it was picked in.
  const [aliasChoice, setAliasChoice] = useState<AliasChoice>({ typed: '' });
  const alias = 'typed' in aliasChoice ? aliasChoice.typed : initialAlias(...aliasChoice.defaultOf);
  const setAlias = useCallback((text: string) => setAliasChoice({ typed: text }), []);
  const [key, setKey] = useState('');
  const [form, setForm] = useState<CustomForm | null>(null);
  const [methodIndex, setMethodIndex] = useState(0);
  const [inputs, setInputs] = useState<Record<string, string>>({});
  const [signIn, setSignIn] = useState<OAuthState | null>(null);
  const [code, setCode] = useState('');
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const [expanded, setExpanded] = useState(false);
  const [confirmRemove, setConfirmRemove] = useState(false);
  const [savedNotice, setSavedNotice] = useState(false);
  const [error, setError] = useState('');
  const [pollRound, setPollRound] = useState(0);
  const mounted = useRef(true);
  const onChangedRef = useRef(onChanged);
  onChangedRef.current = onChanged;
  const providersRef = useRef(providers);
  providersRef.current = providers;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const loadProviders = useCallback(async (): Promise<ModelProvider[] | null> => {
    setLoading(true);
    try {
      const list = await readProviders();
      if (!mounted.current) return null;
      setProviders(list);
      providersRef.current = list;
      setLoaded(true);
      setError('');
      return list;
    } catch (failure) {
      if (mounted.current) setError(errorText(failure));
      return null;
    } finally {
      if (mounted.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    if (!engineReady) return;
    void loadProviders();
    if (owner) {
      readSignIn().then(
        (state) => mounted.current && setSignIn(state),
        (failure) => mounted.current && setError(errorText(failure)),
      );
    }
  }, [owner, engineReady, revision, loadProviders]);

  const active = isOAuthActive(signIn);
  const disabled = !owner || !engineReady || locked || busy || active;
  const shortcutsDisabled = disabled || loading || !loaded;
  const choices = providerChoices(providers, mode, search, currentLanguage());
  const selected = mode === 'custom' ? providers.find((provider) => provider.id === selectedID) : choices.find((provider) => provider.id === selectedID);
  const method = selectedMethod(selected, methodIndex);
  const accounts = providerAccounts(providers, selectedID);
  const account = accounts.find((entry) => entry.id === accountID);
  const saved = providers.filter(isSavedConnection);
  const removalTarget = form ? selected : account;
  const helpPlatform =
    form?.platform ??
    (mode === 'api' ? providerPlatforms.find((platform) => selectedID !== '' && nativePlatformProvider(providers, platform.id)?.id === selectedID)?.id ?? null : null);

  const selectEntry = (entry: ModelProvider | undefined, list: readonly ModelProvider[] = providersRef.current) => {
    const providerID = entry ? entry.account?.providerID ?? entry.id : '';
    setSelectedID(providerID);
    setAccountID(entry && (entry.account || entry.connected) ? entry.id : '');
    setAliasChoice(entry ? { defaultOf: [entry, list, providerID] } : { typed: '' });
    setKey('');
    setConfirmRemove(false);
    setInputs({});
    setMethodIndex(0);
    setError('');
    setForm(null);
    setSavedNotice(false);
  };

  const selectAccount = (entry: ModelProvider | null) => {
    setAccountID(entry?.id ?? '');
    setAliasChoice({ defaultOf: [entry ?? undefined, providers, selectedID] });
    setKey('');
    setError('');
    setConfirmRemove(false);
    setInputs({});
  };

  const openCustom = (connection?: CustomConnection, platform: string | null = null) => {
    setMode('custom');
    setForm({
      connection: connection ? cloneConnection(connection) : emptyCustomProvider(),
      platform,
      editing: connection !== undefined && platform === null,
      modelText: connection ? modelLines(connection.models) : '',
    });
    setKey('');
    setError('');
    setConfirmRemove(false);
  };

  // Outside custom mode and sign-in, a selection that left the catalogue moves to its first entry.
  const choiceIDs = choices.map((choice) => choice.id).join('\n');
  useEffect(() => {
    if (mode === 'custom' || active) return;
    if (selectedID !== '' && choices.some((choice) => choice.id === selectedID)) return;
    if (selectedID === '' && choices.length === 0) return;
    selectEntry(choices[0]);
    // Runs when the catalogue or the selection changes.
  }, [choiceIDs, mode, active, selectedID]);

  const switchMode = (next: ConnectionMode) => {
    if (next === mode) return;
    setSearch('');
    selectEntry(undefined);
    setMode(next);
    if (next === 'custom') openCustom();
  };

  const shortcut = (platformID: string) => {
    if (shortcutsDisabled || platformID === helpPlatform) return;
    setSearch('');
    setSignIn(null);
    setCode('');
    const native = platformID === 'custom' ? undefined : nativePlatformProvider(providers, platformID);
    if (native) {
      setMode('api');
      selectEntry(native);
      return;
    }
    selectEntry(undefined);
    if (platformID === 'custom') {
      openCustom();
      return;
    }
    openCustom({ ...platformConnection(platformID, providers), name: findPlatform(platformID)!.label }, platformID);
  };

  const pickChip = (entry: ModelProvider) => {
    setExpanded(true);
    if (entry.custom) {
      selectEntry(entry);
      openCustom(entry.custom);
      return;
    }
    setSearch('');
    setMode(entry.oauth.length > 0 ? 'oauth' : 'api');
    selectEntry(entry);
  };

  const accountDescriptor = (): AccountDescriptor => ({ ...(accountID ? { id: accountID } : {}), name: alias.trim() });

  const applySignIn = (state: OAuthState | null) => {
    setSignIn(state);
    if (!state) return;
    const chosen = state.accountID || (state.status === 'connected' ? state.providerID : '');
    if (chosen) setAccountID(chosen);
  };

  const run = async (step: ModelSettingsStep, body: unknown, after?: (reply: unknown) => Promise<void> | void) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setExpanded(true);
    setError('');
    setSavedNotice(false);
    try {
      const reply = await postModelSettings(step, body);
      if (!mounted.current) return;
      await after?.(reply);
      if (step !== 'oauth/open') onChangedRef.current();
    } catch (failure) {
      if (mounted.current) setError(errorText(failure));
    } finally {
      busyRef.current = false;
      if (mounted.current) setBusy(false);
    }
  };

  const saveCustom = () => {
    if (!form) return;
    const connection = { ...form.connection, models: parseCardModelLines(form.modelText) };
    const typed = key.trim();
    void run(
      'provider/custom',
      { provider: connection, ...(typed && !connection.keyless ? { key: typed } : {}), shared: true },
      async () => {
        setKey('');
        await loadProviders();
        setSelectedID(connection.id);
        setSearch('');
        setForm((current) => (current ? { ...current, editing: true } : current));
        setSavedNotice(true);
      },
    );
  };

  const saveKey = () => {
    const account = accountDescriptor();
    const providerID = selectedID;
    void run('provider/key', { providerID, key: key.trim(), shared: true, account }, async () => {
      setKey('');
      const list = await loadProviders();
      const found = account.id ?? list?.find((entry) => entry.account?.providerID === providerID && entry.account.name === account.name)?.id ?? '';
      setAccountID(found);
      setSavedNotice(true);
    });
  };

  const rename = () =>
    void run('provider/rename', { id: accountID, name: alias.trim() }, async () => {
      await loadProviders();
      setSavedNotice(true);
    });

  const remove = () => {
    if (!removalTarget) return;
    void run('provider/remove', { providerID: removalTarget.id, confirmed: true }, async () => {
      await loadProviders();
      selectEntry(undefined);
      setMode('oauth');
    });
  };

  const afterSignInStep = async (reply: unknown) => {
    applySignIn(reply as OAuthState | null);
    setCode('');
    if (!isOAuthActive(reply as OAuthState | null)) await loadProviders();
  };

  const startSignIn = () =>
    void run(
      'oauth/start',
      { providerID: selectedID, method: method?.index ?? 0, inputs: promptValues(method, inputs), shared: true, account: accountDescriptor() },
      afterSignInStep,
    );
  const openAuthorisation = () => signIn && void run('oauth/open', { id: signIn.id });
  const completeSignIn = () => {
    if (!signIn) return;
    const typed = code.trim();
    void run('oauth/complete', { id: signIn.id, ...(typed ? { code: typed } : {}) }, afterSignInStep);
  };
  const cancelSignIn = () => signIn && void run('oauth/cancel', { id: signIn.id }, afterSignInStep);

  // An active sign-in is read again every 1,200 ms; its end reloads the providers.
  useEffect(() => {
    if (!active) return;
    const timer = clock.setTimeout(() => {
      readSignIn().then(
        (state) => {
          if (!mounted.current) return;
          applySignIn(state);
          if (!isOAuthActive(state)) {
            void loadProviders();
            onChangedRef.current();
          }
        },
        (failure) => {
          if (!mounted.current) return;
          setError(errorText(failure));
          setPollRound((round) => round + 1);
        },
      );
    }, SIGN_IN_POLL_MS);
    return () => clock.clearTimeout(timer);
  }, [active, signIn, pollRound]);

  return {
    providers,
    loading,
    loaded,
    mode,
    selectedID,
    search,
    setSearch: (text: string) => {
      setSearch(text);
      selectEntry(undefined);
    },
    accountID,
    alias,
    setAlias,
    key,
    setKey,
    form,
    updateForm: (change: Partial<CustomForm>) => setForm((current) => (current ? { ...current, ...change } : current)),
    methodIndex,
    chooseMethod: (index: number) => {
      setMethodIndex(index);
      setInputs({});
    },
    inputs,
    setInput: (name: string, value: string) => setInputs((current) => ({ ...current, [name]: value })),
    signIn,
    code,
    setCode,
    busy,
    expanded,
    toggleExpanded: () => setExpanded((open) => !open),
    confirmRemove,
    setConfirmRemove,
    savedNotice,
    error,
    active,
    disabled,
    shortcutsDisabled,
    choices,
    selected,
    method,
    accounts,
    account,
    saved,
    removalTarget,
    helpPlatform,
    values: promptValues(method, inputs),
    reloadProviders: () => void loadProviders(),
    selectEntry,
    selectAccount,
    openCustom,
    switchMode,
    shortcut,
    pickChip,
    saveCustom,
    saveKey,
    rename,
    remove,
    startSignIn,
    openAuthorisation,
    completeSignIn,
    cancelSignIn,
  };
}

export type ProviderCardState = ReturnType<typeof useProviderCard>;
