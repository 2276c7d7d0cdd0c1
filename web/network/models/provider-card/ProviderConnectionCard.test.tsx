import { act, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';

import { i18n } from '../../../shell/messages';
import { deferred, fakeModelService, provider } from '../test-support/fake-model-service';
import type { ModelProvider, OAuthState } from '../model-records';
import { parseCardModelLines } from './provider-choices';
import { ProviderConnectionCard } from './ProviderConnectionCard';

// These render whole views; on a machine shared with parallel builds a render can take seconds,
// so waiting for what appears allows more than the usual second.
configure({ asyncUtilTimeout: 5_000 });

const signInMethod = { index: 0, label: 'Claude Pro/Max', prompts: [] };

function card(props: Partial<Parameters<typeof ProviderConnectionCard>[0]> = {}) {
  const onChanged = vi.fn();
  const view = render(<ProviderConnectionCard owner locked={false} engineReady revision={0} onChanged={onChanged} {...props} />);
  return { ...view, onChanged };
}

const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;

afterEach(() => vi.restoreAllMocks());

describe('model lines of the card', () => {
  test('each line splits at its first "|": a later "|" stays in the name', () => {
    expect(parseCardModelLines('a | Alpha | beta\nb\n\n c |  ')).toEqual([
      { id: 'a', name: 'Alpha | beta' },
      { id: 'b', name: 'b' },
      { id: 'c', name: 'c' },
    ]);
  });
});

describe('ProviderConnectionCard', () => {
  test('with the engine not ready nothing is requested and the catalogue says so', () => {
    const service = fakeModelService({});
    card({ engineReady: false });
    expect(screen.getByText('引擎就绪后将加载可接入的厂商。')).toBeTruthy();
    expect(service.log).toEqual([]);
  });

  test('"聚合" finds OpenRouter among the API-key providers', async () => {
    fakeModelService({
      'GET /model-settings/providers': () => [provider('openrouter', { name: 'OpenRouter' }), provider('deepseek', { name: 'DeepSeek' })],
      'GET /model-settings/oauth': () => null,
    });
    card();
    await screen.findByRole('tab', { name: /API Key/ });
    fireEvent.click(screen.getByRole('tab', { name: /API Key/ }));
    fireEvent.change(await screen.findByRole('searchbox', { name: '查找厂商' }), { target: { value: '聚合' } });
    const choices = screen.getByRole('group', { name: '选择厂商' });
    expect([...choices.querySelectorAll('button')].map((choice) => choice.title)).toEqual(['openrouter']);
  });

  test.each([
    ['the engine lists its own OpenRouter', [provider('openrouter', { name: 'OpenRouter' })], 'api'],
    ['the engine has no OpenRouter', [provider('deepseek')], 'custom'],
  ])('the OpenRouter shortcut when %s', async (_, providers, mode) => {
    fakeModelService({ 'GET /model-settings/providers': () => providers, 'GET /model-settings/oauth': () => null });
    card();
    fireEvent.click(await screen.findByRole('tab', { name: /自定义服务/ }));
    const shortcut = () => screen.getByRole('group', { name: '常用平台' }).querySelector('button') as HTMLButtonElement;
    await waitFor(() => expect(shortcut().disabled).toBe(false));
    fireEvent.click(shortcut());
    expect(shortcut().textContent).toBe('OpenRouter');
    expect(shortcut().getAttribute('aria-pressed')).toBe('true');
    if (mode === 'api') {
      expect(screen.getByRole('tab', { selected: true }).textContent).toContain('API Key');
      expect(screen.getByRole('heading', { name: 'OpenRouter' })).toBeTruthy();
    } else {
      expect((screen.getByRole('textbox', { name: /Provider ID/ }) as HTMLInputElement).value).toBe('openrouter-custom');
      expect((screen.getByRole('textbox', { name: '显示名称' }) as HTMLInputElement).value).toBe('OpenRouter');
    }
    expect(document.querySelector('.provider-platform-help')?.getAttribute('data-platform')).toBe('openrouter');
  });

  test('a new account starts as "账号 N" counting the accounts, in the language of the moment; a blank alias disables sign-in', async () => {
    const providers: ModelProvider[] = [
      provider('anthropic', { name: 'Anthropic', oauth: [signInMethod], connected: true, accountName: '工作' }),
      provider('tarnwey-account-1', { name: 'Anthropic', oauth: [signInMethod], connected: true, account: { providerID: 'anthropic', name: '个人' } }),
    ];
    fakeModelService({ 'GET /model-settings/providers': () => providers, 'GET /model-settings/oauth': () => null });
    const view = card();
    fireEvent.click(await screen.findByRole('button', { name: '添加或管理连接' }));
    fireEvent.click(await screen.findByRole('button', { name: '添加账号' }));
    const alias = screen.getByRole('textbox', { name: '新账号别名' }) as HTMLInputElement;
    expect(alias.value).toBe('账号 2');
    // The page draws again on a switch of language; the untouched default follows it.
    try {
      await act(() => i18n.changeLanguage('en'));
      view.rerender(<ProviderConnectionCard owner locked={false} engineReady revision={0} onChanged={view.onChanged} />);
      expect(alias.value).toBe('Account 2');
    } finally {
      await act(() => i18n.changeLanguage('zh-CN'));
    }
    view.rerender(<ProviderConnectionCard owner locked={false} engineReady revision={0} onChanged={view.onChanged} />);
    expect(alias.value).toBe('账号 2');
    expect(button('登录 Anthropic').disabled).toBe(false);
    fireEvent.change(alias, { target: { value: '   ' } });
    expect(button('登录 Anthropic').disabled).toBe(true);
  });

  test('a sign-in that is saving cannot be cancelled; a pasted code is sent trimmed', async () => {
    let state: OAuthState = { id: 'flow-1', status: 'waiting', providerID: 'anthropic', mode: 'code', url: 'https://auth.example/a' };
    const service = fakeModelService({
      'GET /model-settings/providers': () => [provider('anthropic', { name: 'Anthropic', oauth: [signInMethod] })],
      'GET /model-settings/oauth': () => state,
      'POST /model-settings/oauth/complete': () => (state = { ...state, status: 'saving' }),
    });
    card();
    const code = (await screen.findByLabelText('厂商返回的授权码')) as HTMLInputElement;
    expect(button('已完成授权，连接').disabled).toBe(true);
    fireEvent.change(code, { target: { value: '  abc ' } });
    await act(async () => fireEvent.click(button('已完成授权，连接')));
    expect(service.posts('/model-settings/oauth/complete')).toEqual([{ id: 'flow-1', code: 'abc' }]);
    expect(await screen.findByText('正在保存已授权的账号…')).toBeTruthy();
    expect(button('取消登录').disabled).toBe(true);
  });

  test('removing a connection returns to sign-in mode with nothing selected', async () => {
    let providers: ModelProvider[] = [provider('deepseek', { name: 'DeepSeek', connected: true, accountName: '工作' })];
    const removal = deferred();
    const service = fakeModelService({
      'GET /model-settings/providers': () => providers,
      'GET /model-settings/oauth': () => null,
      'POST /model-settings/provider/remove': async () => {
        await removal.promise;
        providers = [provider('deepseek', { name: 'DeepSeek' })];
        return {};
      },
    });
    const { onChanged } = card();
    fireEvent.click(await screen.findByRole('button', { name: /DeepSeek · 工作/ }));
    expect(screen.getByRole('tab', { selected: true }).textContent).toContain('API Key');
    fireEvent.click(button('移除连接'));
    fireEvent.click(button('确认移除'));
    await act(async () => removal.resolve(undefined));
    await waitFor(() => expect(onChanged).toHaveBeenCalled());
    expect(service.posts('/model-settings/provider/remove')).toEqual([{ providerID: 'deepseek', confirmed: true }]);
    expect(screen.getByRole('tab', { selected: true }).textContent).toContain('账号登录');
    expect(screen.queryByRole('button', { name: '移除连接' })).toBeNull();
  });
});
