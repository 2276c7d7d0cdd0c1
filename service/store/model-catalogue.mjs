// The providers the simulated engine knows, before anyone connects one. A scenario may replace
// the list ("modelSettings": {"providers": [...]}).
export const SEEDED_PROVIDERS = [
  {
    id: 'openai',
    name: 'OpenAI',
    apiKey: true,
    oauth: [{ index: 0, label: 'ChatGPT Plus/Pro', prompts: [] }],
    models: ['gpt-5', 'gpt-5-mini'],
  },
  {
    id: 'github-copilot',
    name: 'GitHub Copilot',
    apiKey: false,
    oauth: [{
      index: 0,
      label: 'GitHub 设备登录',
      prompts: [
        { key: 'deployment', type: 'select', message: '部署方式', options: [{ value: 'github.com', label: 'GitHub.com' }, { value: 'enterprise', label: 'GitHub Enterprise' }] },
        { key: 'enterpriseUrl', type: 'text', message: '企业地址', placeholder: 'company.ghe.com', when: { key: 'deployment', op: 'eq', value: 'enterprise' } },
      ],
    }],
    models: ['gpt-4.1'],
  },
  {
    id: 'anthropic',
    name: 'Anthropic',
    apiKey: true,
    // The provider shows a code after authorisation that the person pastes back.
    codeMode: true,
    oauth: [{
      index: 0,
      label: 'Claude Pro/Max',
      prompts: [{ key: 'plan', type: 'select', message: '订阅套餐', options: [{ value: 'pro', label: 'Pro' }, { value: 'max', label: 'Max' }] }],
    }],
    models: ['claude-sonnet', 'claude-haiku'],
  },
  { id: 'openrouter', name: 'OpenRouter', apiKey: true, oauth: [], models: ['auto'] },
  { id: 'deepseek', name: 'DeepSeek', apiKey: true, oauth: [], models: ['deepseek-chat', 'deepseek-reasoner'] },
  { id: 'groq', name: 'Groq', apiKey: true, oauth: [], models: ['llama-3.3-70b'] },
  { id: 'siliconflow', name: 'SiliconFlow', apiKey: true, oauth: [], models: ['qwen3-32b'] },
];
