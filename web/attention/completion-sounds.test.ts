import { resetBridgeForTests, setBridgeForTests } from '../shell/bridge';
import { fakeBridge } from '../shell/test-support/fake-bridge';
import { completionSoundFor, isValidNotificationTarget } from './attention-records';
import { completionSoundUrls, currentCompletionAudio, playCompletionSound } from './completion-sounds';
import { check, preferences, UUID_A } from './test-support/attention-fixtures';

afterEach(() => {
  vi.restoreAllMocks();
  resetBridgeForTests();
});

describe('playCompletionSound', () => {
  it('asks the native player in the desktop window and settles as it settles', async () => {
    const { bridge, invoke } = fakeBridge({
      play_completion_sound: ({ sound }) => {
        if (sound !== 'bell') throw '提示音选项无效';
        return null;
      },
    });
    setBridgeForTests(bridge);
    const play = vi.spyOn(HTMLMediaElement.prototype, 'play');
    await expect(playCompletionSound('bell')).resolves.toBeUndefined();
    await expect(playCompletionSound('Bell')).rejects.toBe('提示音选项无效');
    expect(invoke.mock.calls).toEqual([
      ['play_completion_sound', { sound: 'bell' }],
      ['play_completion_sound', { sound: 'Bell' }],
    ]);
    expect(play).not.toHaveBeenCalled();
  });

  it('keeps one current audio element in a browser: a new clip and "off" stop the one playing', async () => {
    setBridgeForTests(undefined);
    const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
    const pause = vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => undefined);
    await playCompletionSound('chime');
    const chime = currentCompletionAudio();
    expect(chime?.src).toContain(completionSoundUrls.chime);
    await playCompletionSound('pulse');
    expect(pause).toHaveBeenCalledTimes(1);
    expect(currentCompletionAudio()).not.toBe(chime);
    await playCompletionSound('off');
    expect(pause).toHaveBeenCalledTimes(2);
    expect(currentCompletionAudio()).toBeNull();
    expect(play).toHaveBeenCalledTimes(2);
  });

  it('rejects what the browser refuses or has no clip for, and the next request still plays', async () => {
    setBridgeForTests(undefined);
    const refusal = new DOMException('play() needs a user gesture', 'NotAllowedError');
    vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => undefined);
    const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockRejectedValueOnce(refusal).mockResolvedValue(undefined);
    await expect(playCompletionSound('bell')).rejects.toBe(refusal);
    expect(currentCompletionAudio()).toBeNull();
    await expect(playCompletionSound('Bell')).rejects.toThrow();
    await expect(playCompletionSound('bell')).resolves.toBeUndefined();
    expect(currentCompletionAudio()).not.toBeNull();
    currentCompletionAudio()!.dispatchEvent(new Event('ended'));
    expect(currentCompletionAudio()).toBeNull();
    expect(play).toHaveBeenCalledTimes(2);
  });

  it('names every clip by its own asset', () => {
    expect(Object.keys(completionSoundUrls)).toEqual(['chime', 'bell', 'pulse']);
    for (const [id, url] of Object.entries(completionSoundUrls)) expect(url).toMatch(new RegExp(`${id}[^/]*\\.wav`));
  });
});

describe('completionSoundFor', () => {
  const done = [{ kind: 'completed', conversationKey: `local:${UUID_A}` }];
  const NOW = 1_000_000;
  it.each([
    ['a completion with the chosen sound', preferences(), done, 'bell'],
    ['no completion among the news', preferences(), [{ kind: 'approval', conversationKey: `local:${UUID_A}` }], null],
    ['notifications off', preferences({ enabled: false }), done, null],
    ['a quiet period still running', preferences({ quietUntil: NOW + 1 }), done, null],
    ['a quiet period that has ended', preferences({ quietUntil: NOW }), done, 'bell'],
    ['the sound "off"', preferences({ completionSound: 'off' }), done, null],
    ['no sound chosen', preferences({ completionSound: '' }), done, null],
    ['an unknown sound', preferences({ completionSound: 'Bell' }), done, null],
  ])('%s gives %j', (_, prefs, notifications, expected) => {
    expect(completionSoundFor(check({ preferences: prefs, notifications }), NOW)).toBe(expected);
  });
});

describe('isValidNotificationTarget', () => {
  it.each([
    ['attention', true],
    [`workflow:${UUID_A}`, true],
    [`brain:${UUID_A.toUpperCase()}`, true],
    [`remote:${UUID_A}`, true],
    ['Attention', false],
    [`Local:${UUID_A}`, false],
    [`local:${UUID_A}x`, false],
    [`local:${UUID_A.replaceAll('-', ':')}`, false],
    [`task:${UUID_A}`, false],
    ['local:', false],
    [null, false],
  ])('%j is %j', (value, expected) => {
    expect(isValidNotificationTarget(value)).toBe(expected);
  });
});
