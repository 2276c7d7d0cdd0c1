# $config is a Base64 JSON literal supplied by the desktop executable, never a script path or a command from the page.
# No files are executed or written.
$ErrorActionPreference = 'Stop'
$ProgressPreference = 'SilentlyContinue'
Import-Module "$PSHOME\Modules\NetSecurity\NetSecurity.psd1" -ErrorAction Stop

$program = [string]$config.program
$group = 'Tarnwey LAN ' + $config.key
$description = 'Tarnwey managed LAN access v1; ' + $config.key
$names = @(('Tarnwey-LAN-' + $config.key + '-TCP'), ('Tarnwey-LAN-' + $config.key + '-UDP'))

function Invoke-TarnweyManagedRules {
  try {
    $existing = @(Get-NetFirewallRule -PolicyStore PersistentStore | Where-Object { $names -contains $_.Name })
    # Nothing changes while a rule that carries one of our names belongs to someone else.
    foreach ($rule in $existing) {
      $filter = $rule | Get-NetFirewallApplicationFilter
      if ($rule.Group -ne $group -or $rule.Description -ne $description -or $filter.Program -ne $program) { return 12 }
    }
    if ($config.action -ceq 'remove') {
      foreach ($rule in $existing) { $rule | Remove-NetFirewallRule }
      return 0
    }
    if ($config.action -cne 'repair' -or -not (Test-Path -LiteralPath $program -PathType Leaf)) { return 13 }

    # A Public grant once given is kept; the network's own category never widens it.
    $profiles = @('Private', 'Domain')
    $public = $config.allowPublic -eq $true
    foreach ($rule in $existing) {
      $scope = [int]$rule.Profile
      if ($scope -eq 0 -or ($scope -band 4)) { $public = $true }
    }
    if ($public) { $profiles += 'Public' }

    $wanted = @(
      @{ Name = $names[0]; Protocol = 'TCP'; Ports = @('Any') },
      @{ Name = $names[1]; Protocol = 'UDP'; Ports = @('43531', '5353') }
    )
    foreach ($spec in $wanted) {
      $current = @($existing | Where-Object { $_.Name -eq $spec.Name })
      if ($current.Count -eq 0) {
        New-NetFirewallRule -PolicyStore PersistentStore -Name $spec.Name -DisplayName ('Tarnwey LAN ' + $spec.Protocol) -Group $group -Description $description -Enabled True -Direction Inbound -Action Allow -Program $program -Protocol $spec.Protocol -LocalPort $spec.Ports -RemoteAddress LocalSubnet -Profile $profiles -EdgeTraversalPolicy Block | Out-Null
      } else {
        # Resetting every condition undoes whatever was added to the rule since.
        $current | Set-NetFirewallRule -Enabled True -Direction Inbound -Action Allow -Program $program -Protocol $spec.Protocol -LocalPort $spec.Ports -RemotePort Any -LocalAddress Any -RemoteAddress LocalSubnet -Profile $profiles -EdgeTraversalPolicy Block -InterfaceType Any -InterfaceAlias Any -Service Any | Out-Null
      }
    }
    return 0
  } catch {
    return 14
  }
}

exit (Invoke-TarnweyManagedRules)
